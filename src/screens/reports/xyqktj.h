#pragma once
// 学员情况统计: the students who enrolled in a period, narrowed by number or
// by the advanced query, and a chart of enrolments by month, year, sex or
// sign-up channel.
#include "widgets/chartview.h"
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

class TxyqktjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyqktjForm(QWidget* parent = nullptr);

    // Opening: the students who enrolled this month up to today, first tab.
    void prepare();

    enum Tab { ListTab, AnalysisTab };

    QToolButton* SpeedButton1; // 打印
    QToolButton* SpeedButton6; // 导出
    QToolButton* SpeedButton2; // 退出
    QProgressBar* BusyIndicator;
    QTabWidget* PageControl1;
    // 学员基本情况表
    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 高级查询
    DBGrid* DBGrid1;
    // 学员情况分析
    QCheckBox* CheckBox1;
    QDateEdit* DateEdit3;
    QDateEdit* DateEdit4;
    QComboBox* ComboBox1;
    QPushButton* BitBtn3;     // 分析
    QToolButton* SavePicture; // 保存图片
    ChartView* DBChart1;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void SpeedButton1Click();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void FormClose();

    void done(int result) override;
};
