#pragma once
// 学员请假: entering or changing one leave period. Opened from the leave
// records screen (all students, open mode 1) and from the student panel (the
// current student, open mode 2); the opener prepares it, and the mode decides
// which list is refreshed after saving.
#include "rules/reminders/leaves.h"

#include <QDialog>

class DBGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class StudentPicker;

class TxyqjsForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyqjsForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;          // 学员编号
    QToolButton* SpeedButton1; // 查找学员
    QLabel* Label7;            // 学员姓名
    QTabWidget* PageControl1;
    QDateEdit* DateEdit1; // 开始时间
    QDateEdit* DateEdit2; // 结束时间
    QLabel* Label8;       // 请假天数
    QLineEdit* Edit2;     // 备注信息
    DBGrid* DBGrid1;      // 学员请假记录
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出
    StudentPicker* Panel2;
    DBGrid* DBGrid2;
    QLineEdit* Edit4;
    QPushButton* BitBtn3; // 选中
    QPushButton* BitBtn4; // 退出

    int IsNew = 0;
    qint64 LeaveNo = 0;
    QString ContactPhone;
    QString DocumentNo;
    int OpenMode = 0; // 1: leave records screen, 2: student panel

    // A new leave from today for a week. Without a student (the records
    // screen) one is picked in the dialog; with one the number is fixed.
    void prepareNew(int openMode, const Leaves::Student* student);
    // Changing the leave row leaveNo of that student.
    void prepareChange(int openMode, const Leaves::Student& student, qint64 leaveNo, const Leaves::Period& period);

public slots:
    void SpeedButton1Click();
    void DateEdit1Change();
    void BitBtn1Click();
    void Edit4Change();
    void BitBtn3Click();
    void BitBtn4Click();
    void DBGrid2DblClick();

protected:
    void done(int result) override;

private:
    void reset(int openMode, const Leaves::Student* student);
    void showHistory(const QString& number);
    // The number the name label belongs to: a number typed over it after
    // picking is not that student.
    QString m_number;
};
