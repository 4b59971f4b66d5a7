#pragma once
// 学员事件提醒: the students with their reminders (add, change, delete), and
// the reminder query with the coming birthdays, printed as 学员提醒查询.
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class TsjtxForm : public QDialog {
    Q_OBJECT
public:
    explicit TsjtxForm(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    // 提醒设置
    QLineEdit* Edit1;                         // number or name
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // 查询, 高级查询, 退出
    DBGrid* DBGrid1;                          // students
    QGroupBox* GroupBox1;                     // 事件提醒
    QPushButton *BitBtn4, *BitBtn5, *BitBtn6; // 添加提醒, 修改提醒, 删除提醒
    DBGrid* DBGrid2;                          // the student's reminders
    // 提醒查询
    QComboBox* ComboBox1;                                // query type
    QWidget *Panel1, *Panel2, *Panel3, *Panel4, *Panel5; // criteria: dates, days, times, days of month, month-days
    QDateEdit *DateEdit1, *DateEdit2;
    QLineEdit* Edit2; // 近 N 天内过生日的学员
    QLineEdit *MaskEdit1, *MaskEdit2;
    QComboBox *ComboBox2, *ComboBox3;                         // 号 至 号
    QComboBox *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7; // 月 日 至 月 日
    QPushButton *BitBtn7, *BitBtn8, *BitBtn9;                 // 查询, 打印, 退出
    DBGrid* DBGrid3;                                          // results
    // 续费提醒
    QLineEdit *Edit3, *Edit4;         // 剩余次数 N 次及以下, 结课前 N 天内
    QPushButton *BitBtn10, *BitBtn11; // 查询, 退出
    DBGrid* DBGrid4;                  // the enrolments to renew

    void prepare();
    // Reopens the reminder list on that student.
    void showReminders(const QString& number);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void DBGrid1CellClick();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void DBGrid2DblClick();
    void ComboBox1Change();
    void Edit2Change();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn10Click();
    void FormClose();

    void done(int r) override;

private:
    bool hasStudent() const;
    bool m_open = false;
};
