#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The login window: the application's main form; closing it ends the program.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label3; // the hint about the initial password, shown while it is still in use

    QString OperatorName; // the logged-in operator

    void fillOperators();
    // Shows the hint when the superuser's password is still the initial one,
    // hides it otherwise. The hash check takes a moment: the start runs it
    // once the window is on screen.
    void showPasswordHint();

    void BitBtn1Click();
    void BitBtn2Click();
    void ComboBox1Select();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
};
