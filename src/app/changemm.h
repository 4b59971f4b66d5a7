#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// 更改密码: the logged-in operator changes their own password.
class TchangemmForm : public QDialog {
    Q_OBJECT
public:
    explicit TchangemmForm(QWidget* parent = nullptr);
    QLineEdit* Edit1; // old password
    QLineEdit* Edit2; // new password
    QLineEdit* Edit3; // the new password again
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QString OperatorName;

    // Called by the opener before Modal::run: empties the boxes.
    void prepare(const QString& operatorName);

    void BitBtn1Click();
};
