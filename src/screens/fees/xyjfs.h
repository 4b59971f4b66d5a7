#pragma once
// 学员交费: sells courses to a student (first tab: tick courses, discount,
// received) or takes a repayment of arrears (second tab). Opened by the
// payment records screen (mode 1, with a student picker), the roster (mode 2)
// and the student panel's 增加课程 (mode 3).
#include "screens/courses/salefigures.h"
#include "screens/students/studentpicker.h"
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

class Dataset;
class MoneyEdit;

class TxyjfsForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyjfsForm(QWidget* parent = nullptr);

    // Who opened the dialog, which decides what is refreshed after a save:
    // 1 payment records, 2 roster, 3 student panel; 0 after creation.
    int OpenMode = 0;

    // Student
    QLineEdit* Edit1;          // 学员编号
    QToolButton* SpeedButton1; // 查找学员
    QLabel* Label11;           // 学员姓名
    QLabel* Label12;           // 入学时间
    QTabWidget* PageControl1;
    QWidget* TabSheet1; // 选择课程并交费
    QWidget* TabSheet2; // 学员还款
    // Courses and payment
    DBGrid* DBGrid1;          // 选择课程
    QLabel* Label4;           // 共选课程N门
    QLabel* Label5;           // 费用合计T元
    MoneyEdit* CurrencyEdit1; // 优惠金额
    MoneyEdit* CurrencyEdit2; // 实收金额
    QLabel* Label6;           // 欠款：X元
    QLineEdit* Edit2;         // 交费备注
    // Repayment
    DBGrid* DBGrid2;          // the student's payments
    QLabel* Label7;           // 已付金额
    QLabel* Label8;           // 欠款金额
    MoneyEdit* CurrencyEdit3; // 还款金额
    QLineEdit* Edit3;         // 交费备注
    QComboBox* ComboBox1;     // 交费方式, both tabs
    QCheckBox* CheckBox1;     // 是否打印交费单
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出
    // Student picker, and its parts by their names here
    StudentPicker* Panel2;
    DBGrid* DBGrid3;
    QLineEdit* Edit4;
    QPushButton* BitBtn3; // 选中
    QPushButton* BitBtn4; // 退出

    // Each opener prepares the dialog, then shows it with Modal::run. The
    // payment records screen and the roster have rights of their own, so
    // taking money from there runs the gate 学员交费 first; false when refused
    // (or, for the roster, when it has no current row): don't show it then.
    bool prepareFromRecords();
    bool prepareFromRoster(const Dataset& roster);
    // The student panel's 增加课程 runs its own gate before.
    void prepareFromPanel(const QString& number, const QString& name, const QString& enrolled);

    // The courses ticked in the pick list and their fee total, as the rows say.
    Enrolment::Tally tally() const;

    void DBGrid1CellClick(bool tickColumn);
    void CurrencyEdit1Change();
    void CurrencyEdit2Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void Edit4Change();
    void BitBtn3Click();
    void DBGrid3DblClick();
    void BitBtn4Click();

protected:
    void done(int result) override;

private:
    SaleFigures m_figures;
    void prepare(int mode, const QString& number, const QString& name, const QString& enrolled);
    void showStudent(const QString& number, const QString& name, const QString& enrolled);
    void closeWork();

    QString m_student; // the number whose name Label11 shows
};
