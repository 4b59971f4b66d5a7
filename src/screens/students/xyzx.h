#pragma once
// 学员注销: marks the roster's student graduated, or undoes that.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class TxyzxForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyzxForm(QWidget* parent = nullptr);

    QLabel* Label5;             // name
    QLabel* Label6;             // ID number
    QLabel* Label7;             // status
    QLabel* Label8;             // enrolment date
    QRadioButton* RadioButton1; // 注销
    QRadioButton* RadioButton2; // 撤销注销
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QString Number;

    void prepare(const QString& number, const QString& name, const QString& idNumber, const QString& status,
                 const QString& enrolled);

public slots:
    void BitBtn1Click();
};
