#pragma once
// What the three statistics screens share: their toolbar, reading a pair of
// date boxes, refiltering a list, the busy indicator of long work and the
// analysis tab (its chart, 保存图片, the counts it shows and their export).
#include "rules/reports/statsrules.h"
#include "widgets/chartview.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Dataset;
class EngineProgress;
class QDateEdit;
class QLabel;
class QLayout;
class QTabWidget;
class QProgressBar;
class QToolButton;
class QWidget;

namespace StatsScreen {

// The toolbar icons: 打印, 导出, 退出, 保存图片.
QIcon printIcon();
QIcon exportIcon();
QIcon exitIcon();
QIcon pictureIcon();

// A tab of a statistics screen: a row of controls over a grid or chart.
QWidget* addTab(QTabWidget* pages, const QString& title, const QList<QWidget*>& row, QWidget* body);
// The analysis tab: the row of controls and 保存图片 (SavePicture) over a
// chart (DBChart1) titled as the tab.
struct ChartTab {
    ChartView* chart;
    QToolButton* savePicture;
};
ChartTab addChartTab(QTabWidget* pages, const QString& title, QList<QWidget*> row);
// Works the counts out into their work table with `rule`, busy meanwhile,
// and shows them on the chart.
void showCounts(ChartView* chart, QProgressBar* indicator, ChartView::Kind kind, const std::function<void()>& rule);

// The toolbar row: the buttons, then the busy indicator at the far end.
QLayout* toolbarRow(const QList<QWidget*>& buttons, QWidget* indicator);

// From the first of this month to today.
void thisMonth(QDateEdit* from, QDateEdit* to);
// The period of two date boxes. A box that does not hold a date says so,
// takes the focus, and gives nothing.
std::optional<StatsRules::Period> readPeriod(QDateEdit* from, QDateEdit* to);
// "D1 至 D2" as the reports print it.
QString periodText(QDateEdit* from, QDateEdit* to);
QString nowText();

// Shows the rows of a filter, reading only those rows when the dataset hands
// its filter to the engine.
void refilter(Dataset& ds, const QString& filterText);

// While it lives: a busy cursor and indicator, and (keepPainting) the
// windows keep painting while the engine works. A dataset being read holds
// half its rows, so a grid must not paint then: reads pass false.
class Busy {
public:
    explicit Busy(QProgressBar* indicator, bool keepPainting = true);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    // While it lives, the windows repaint now and then during a statement.
    static std::unique_ptr<EngineProgress> painting();

private:
    QProgressBar* m_indicator;
    std::unique_ptr<EngineProgress> m_progress;
};
// The indicator a screen shows during long work, hidden otherwise.
QProgressBar* busyIndicator(QWidget* parent);

// Refills the work table behind `ds` with `rule` and reopens it, all or
// nothing, busy meanwhile. After a failure the dataset shows what the table
// still holds.
void rebuild(Dataset& ds, QProgressBar* indicator, const std::function<void()>& rule);

// "导出" on a chart tab: the counts the chart shows.
void exportChart(QWidget* parent, const ChartView* chart, const QString& suggestedName);

} // namespace StatsScreen
