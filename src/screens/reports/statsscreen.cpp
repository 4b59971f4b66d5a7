/*
 * Supplies what the statistics screens share: tabs, date ranges, filtering, a busy display and
 * chart export. A count runs from showCounts through rebuild, which rewrites the work table under
 * a Busy guard, and ends with the chart being bound to the result. That table is a single dataset
 * on kelvraDMForm, so each count replaces the rows of the one before.
 */
#include "screens/reports/statsscreen.h"

#include "data/dataset.h"
#include "data/engineprogress.h"
#include "data/kelvradm.h"
#include "data/worklist.h"
#include "widgets/chartview.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace StatsScreen {

QIcon printIcon() { return Kit::themedIcon("document-print", QStyle::SP_FileDialogDetailedView); }
QIcon exportIcon() { return Kit::themedIcon("document-save-as", QStyle::SP_DialogSaveButton); }
QIcon exitIcon() { return Kit::themedIcon("application-exit", QStyle::SP_DialogCloseButton); }
QIcon pictureIcon() { return Kit::themedIcon("image-x-generic", QStyle::SP_FileIcon); }

QWidget* addTab(QTabWidget* pages, const QString& title, const QList<QWidget*>& row, QWidget* body)
{
    auto* page = new QWidget(pages);
    Kit::layOutRowOver(page, row, body);
    pages->addTab(page, title);
    return page;
}

ChartTab addChartTab(QTabWidget* pages, const QString& title, QList<QWidget*> row)
{
    QWidget* form = pages->parentWidget();
    auto* chart = new ChartView(form);
    chart->setObjectName(QStringLiteral("DBChart1"));
    chart->setTitle(title);
    QToolButton* save = Kit::flatButton(form, "SavePicture", QStringLiteral("保存图片"), pictureIcon());
    // The button triggers the chart's own action, so saving a picture has one implementation. The
    // row is a copy, so appending the button leaves the caller's list alone.
    QObject::connect(save, &QToolButton::clicked, chart->savePictureAction(), &QAction::trigger);
    row.append(save);
    addTab(pages, title, row, chart);
    return {chart, save};
}

void showCounts(ChartView* chart, QProgressBar* indicator, ChartView::Kind kind, const std::function<void()>& rule)
{
    Dataset& counts = kelvraDMForm->ADODS_xytj;
    // The rows are rebuilt before binding so that the chart is bound to the new counts.
    rebuild(counts, indicator, rule);
    chart->bind(&counts, QStringLiteral("统计项目"), QStringLiteral("学员人数"), kind);
}

QLayout* toolbarRow(const QList<QWidget*>& buttons, QWidget* indicator)
{
    auto* bar = new QHBoxLayout;
    for (QWidget* w : buttons)
        bar->addWidget(w);
    // The stretch pushes the indicator to the right end, away from the buttons.
    bar->addStretch(1);
    bar->addWidget(indicator);
    return bar;
}

void thisMonth(QDateEdit* from, QDateEdit* to)
{
    // Read once so that both dates come from the same day: on the 17th the range runs from the 1st
    // to the 17th.
    const QDate today = Clock::today();
    from->setDate(QDate(today.year(), today.month(), 1));
    to->setDate(today);
}

std::optional<StatsRules::Period> readPeriod(QDateEdit* from, QDateEdit* to)
{
    // Stops at the first box that fails, start date first, so one message appears and the focus
    // lands on the box it concerns.
    for (QDateEdit* box : {from, to})
        if (!box->hasAcceptableInput() || !box->date().isValid()) {
            Messages::error(QStringLiteral("请输入正确的日期，格式为yyyy-mm-dd！"));
            box->setFocus();
            return std::nullopt;
        }
    return StatsRules::Period{from->date(), to->date()};
}

QString periodText(QDateEdit* from, QDateEdit* to) { return from->text() + QStringLiteral(" 至 ") + to->text(); }

QString nowText() { return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

void refilter(Dataset& ds, const QString& filterText)
{
    // On a closed dataset the filter is set before opening, so the first read is already filtered.
    if (!ds.isOpen()) {
        ds.setFilter(filterText);
        ds.setFiltered(true);
        ds.open();
        return;
    }
    // With the filter on, a new text reloads once; switching it off first
    // would read the whole table.
    ds.setFilter(filterText);
    ds.setFiltered(true);
}

// Shows the busy state for as long as the object lives. With keepPainting false the caller takes
// care of repainting during the work, as rebuild does.
Busy::Busy(QProgressBar* indicator, bool keepPainting)
    : m_indicator(indicator)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (m_indicator)
        m_indicator->show();
    // Lets the cursor and indicator appear before the work blocks the thread. User input is held
    // back, so a click cannot start a second job meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (keepPainting)
        m_progress = painting();
}

std::unique_ptr<EngineProgress> Busy::painting()
{
    // Paint only: no input reaches the screens while the statement runs.
    return std::make_unique<EngineProgress>(kelvraDMForm->mainADOC,
                                            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

// Undoes the constructor in reverse order, and also when the work ends in an exception. Qt stacks
// override cursors, so each Busy must restore exactly the one it set.
Busy::~Busy()
{
    m_progress.reset();
    if (m_indicator)
        m_indicator->hide();
    QApplication::restoreOverrideCursor();
}

QProgressBar* busyIndicator(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("BusyIndicator"));
    bar->setRange(0, 0); // no known end: it just moves
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    bar->hide();
    return bar;
}

void rebuild(Dataset& ds, QProgressBar* indicator, const std::function<void()>& rule)
{
    Busy busy(indicator, false);
    // Reading the new rows belongs to the work: if that fails, the table
    // goes back to what it held.
    WorkList::rewrite(ds, [&] {
        // Lives only while the rule runs; repainting ends when this function returns to rewrite.
        const auto paint = Busy::painting();
        rule();
    });
}

void exportChart(QWidget* parent, const ChartView* chart, const QString& suggestedName)
{
    // A missing chart, or one not yet bound to a source, ends the export without a message.
    const TableSource* s = chart ? chart->source() : nullptr;
    if (!s)
        return;
    // Takes every field of the source in its own order, not just the two that the chart plots.
    QList<int> fields;
    for (int f = 0; f < s->fieldCount(); ++f)
        fields.append(f);
    Exporter::exportSource(parent, *s, fields, suggestedName);
}

} // namespace StatsScreen
