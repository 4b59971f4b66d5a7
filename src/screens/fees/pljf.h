#pragma once
// 批量交费: the courses and amounts of a batch payment. Every ticked student
// of the chooser is enrolled in the ticked courses and gets one course
// payment with the same discount and received amount.
#include "screens/courses/salefigures.h"
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class MoneyEdit;

class TpljfForm : public QDialog {
    Q_OBJECT
public:
    explicit TpljfForm(QWidget* parent = nullptr);

    // The active catalogue courses, unticked, for `students` ticked students.
    void prepare(int students);

    QLabel* Label1;           // 共选择了N位学员
    DBGrid* DBGrid1;          // 选择课程
    QLabel* Label4;           // 共选课程N门
    QLabel* Label5;           // 费用合计T元
    MoneyEdit* CurrencyEdit1; // 优惠金额
    MoneyEdit* CurrencyEdit2; // 实收金额
    QLabel* Label6;           // 欠款：X元
    QLineEdit* Edit1;         // 交费备注
    QComboBox* ComboBox1;     // 交费方式
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出

    // The courses ticked in the pick list and their fee total, as the rows say.
    Enrolment::Tally tally() const;

public slots:
    void DBGrid1CellClick(bool tickColumn);
    void CurrencyEdit1Change();
    void CurrencyEdit2Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void FormClose();

private:
    SaleFigures m_figures;
};
