#pragma once
// 学员交费 from the student panel: a repayment of the current student's
// arrears, with the student's payments and figures shown.
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class MoneyEdit;

class TxyjfWForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyjfWForm(QWidget* parent = nullptr);

    QLabel* Label7;           // 学员编号
    QLabel* Label8;           // 学员姓名
    QLabel* Label9;           // 已付金额
    QLabel* Label10;          // 欠款金额
    DBGrid* DBGrid1;          // the student's payments
    QLabel* Label11;          // 优惠后应收…元，实际收款…元，欠款…元
    MoneyEdit* CurrencyEdit1; // 交费金额
    QLineEdit* Edit1;         // 交费备注
    QComboBox* ComboBox1;     // 交费方式
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出

    // The panel's 学员交费, after its gate, for the panel's current student.
    void prepare(const QString& number, const QString& name);

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void done(int result) override;
};
