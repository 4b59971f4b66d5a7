#pragma once
// 学员退费: the operator ticks the courses a student withdraws from, enters
// the money paid back, and saves. Opened for the student panel's current
// student (open mode 2) or from the payment records, where the student is
// picked in the dialog (open mode 1).
#include "rules/courses/enrolment.h"

#include <QDialog>

class DBGrid;
class MoneyEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class StudentPicker;

class TxytfForm : public QDialog {
    Q_OBJECT
public:
    explicit TxytfForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;          // 学员编号
    QToolButton* SpeedButton1; // 查找学员
    QLabel* Label6;            // 学员姓名
    QLabel* Label7;            // 入学时间
    QTabWidget* PageControl1;
    DBGrid* DBGrid1;          // 退报课程
    DBGrid* DBGrid2;          // the student's payments
    QLabel* Label4;           // 共选课程N门
    QLabel* Label5;           // 费用合计T元
    MoneyEdit* CurrencyEdit1; // 实退金额
    QLabel* Label17;          // 差额：(T-R)元
    QLineEdit* Edit2;         // 退费备注
    QPushButton* BitBtn1;     // 保存
    QPushButton* BitBtn2;     // 退出
    StudentPicker* Panel2;
    DBGrid* DBGrid3;
    QLineEdit* Edit4;
    QPushButton* BitBtn3; // 选中
    QPushButton* BitBtn4; // 退出

    int OpenMode = 0; // 1: payment records (student picked here), 2: student panel

    // Mode 2, for the student whose enrolments ADOQ_xykc holds (opened by the
    // caller, not empty).
    void prepareForStudent(const QString& number, const QString& name, const QString& enrolled);
    // Mode 1: the catalogue's courses until a student is picked.
    void prepareForPicking();
    // The payment records' "学员退费": that screen's own right is not the
    // right to pay money back, so this asks for 学员退费 first.
    void openFromRecords();

public slots:
    void DBGrid1CellClick(bool tickColumn);
    void CurrencyEdit1Change();
    void BitBtn1Click();
    void SpeedButton1Click();
    void Edit4Change();
    void BitBtn3Click();
    void BitBtn4Click();
    void DBGrid3DblClick();

protected:
    void done(int result) override;

private:
    void resetFigures();
    void showFigures();
    void showPayments(const QString& number);

    // N courses ticked, T their fees, as the rows say.
    Enrolment::Tally tally() const;
    // The student the name label belongs to.
    QString m_number;
};
