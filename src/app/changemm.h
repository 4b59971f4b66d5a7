#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// 更改密码: the logged-in operator changes their own password.
class TchangemmForm : public QDialog {
    Q_OBJECT
public:
    explicit TchangemmForm(QWidget* parent = nullptr);
    QLineEdit* Edit1;   // old password
    QLineEdit* Edit2;   // new password
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QString OperatorName;

    void prepare(const QString& operatorName);

public slots:
    void BitBtn1Click();
};
