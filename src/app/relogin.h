#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// 重新登陆: switch the logged-in operator without restarting.
class TreloginForm : public QDialog {
    Q_OBJECT
public:
    explicit TreloginForm(QWidget* parent = nullptr);
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // Refills the list, selects the first operator, empties the password.
    void prepare();

    void BitBtn1Click();
    void ComboBox1Select();
};
