#pragma once
// 学员课程统计: enrolments by enrolment date, course and student, a bar or
// pie chart of enrolments per course, check-in from the list and the course
// catalogue.
#include "widgets/chartview.h"
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

class TxykctjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxykctjForm(QWidget* parent = nullptr);

    // Opening: the course list, this month's enrolments, first tab.
    void prepare();

    enum Tab { ListTab, AnalysisTab };

    QToolButton* SpeedButton2; // 打印
    QToolButton* SpeedButton1; // 课程设置
    QToolButton* SpeedButton4; // 上课登记
    QToolButton* SpeedButton6; // 导出
    QToolButton* SpeedButton3; // 退出
    QProgressBar* BusyIndicator;
    QTabWidget* PageControl1;
    // 学员课程表
    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QComboBox* ComboBox1; // 所有课程, then every catalogue course
    QLineEdit* Edit1;
    QPushButton* BitBtn1; // 查询
    DBGrid* DBGrid1;
    // 学员课程分析
    QCheckBox* CheckBox1;
    QDateEdit* DateEdit3;
    QDateEdit* DateEdit4;
    QPushButton* BitBtn2;       // 分析
    QRadioButton* RadioButton1; // 柱状图
    QRadioButton* RadioButton2; // 饼状图
    QToolButton* SavePicture;   // 保存图片
    ChartView* DBChart1;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void SpeedButton6Click();
    void SpeedButton3Click();
    void FormClose();

    void done(int result) override;
};
