#pragma once
// 学员换卡: gives the roster's student a new number (the number on the card)
// in every table that carries it.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TxyhkForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyhkForm(QWidget* parent = nullptr);

    QLabel* Label7;   // name
    QLabel* Label8;   // ID number
    QLabel* Label9;   // status
    QLabel* Label10;  // enrolment date
    QLabel* Label11;  // 原始卡号
    QLineEdit* Edit1; // 新卡号
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    // The number given once saved.
    QString NewNumber;

    void prepare(const QString& number, const QString& name, const QString& idNumber, const QString& status,
                 const QString& enrolled);

public slots:
    void BitBtn1Click();
};
