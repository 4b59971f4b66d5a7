#pragma once
// 学员上课统计: the check-ins of a period, each student's number of them, the
// students who have not come for N days, and a chart of check-ins by day,
// month or course. Every list prints and exports; the chart prints and saves
// as a picture.
#include "widgets/chartview.h"
#include "widgets/dbgrid.h"
#include "rules/reports/statsrules.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

class TxysktjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxysktjForm(QWidget* parent = nullptr);

    // Opening: every period on this month up to today, this month's
    // check-ins and totals, the first tab.
    void prepare();

    enum Tab { DetailsTab, TotalsTab, RecentTab, AnalysisTab };

    QToolButton* SpeedButton1; // 打印
    QToolButton* SpeedButton6; // 导出
    QToolButton* SpeedButton2; // 退出
    QProgressBar* BusyIndicator;
    QTabWidget* PageControl1;
    // 学员上课明细
    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    DBGrid* DBGrid1;
    // 学员上课汇总
    QDateEdit* DateEdit3;
    QDateEdit* DateEdit4;
    QLineEdit* Edit2;
    QPushButton* BitBtn2;
    DBGrid* DBGrid2;
    // 学员最近上课
    QLineEdit* Edit3; // days, digits only
    QLineEdit* Edit4;
    QPushButton* BitBtn3;
    DBGrid* DBGrid3;
    // 学员上课分析
    QDateEdit* DateEdit5;
    QDateEdit* DateEdit6;
    QComboBox* ComboBox1;
    QPushButton* BitBtn4;
    QToolButton* SavePicture; // 保存图片
    ChartView* DBChart1;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit3Change();
    void BitBtn4Click();
    void SpeedButton1Click();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void FormClose();

    void done(int result) override;

private:
    void rebuildTotals(const StatsRules::Period& period, const QString& number);
};
