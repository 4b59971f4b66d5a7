/*
 * Drives a four-tab dialog on attendance: check-in details, totals per student, students long
 * absent, and a chart of counts. The details are read straight from ADODS_xyskdj through a filter,
 * whereas the totals and the recent list are worked out by a rule into work tables and their
 * datasets reopened. Each tab has its own controls, so a query on one leaves the others as they
 * are. prepare() must run before the dialog is shown, to reset the controls, read the details and
 * work out the totals. Printing and exporting act on the current tab, and done() closes the three
 * datasets and unbinds the chart.
 */
#include "screens/reports/xysktj.h"

#include "app/forms.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "screens/reports/statsscreen.h"
#include "screens/reports/xyskhzreport.h"
#include "screens/reports/xyskmxreport.h"
#include "screens/reports/xyzjskreport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using StatsRules::Period;

namespace {

using Kit::caption;
using StatsScreen::addTab;

constexpr int kDetailWidths[] = {0, 120, 120, 200, 120, 120};
constexpr int kTotalWidths[] = {200, 200, 200};
constexpr int kRecentWidths[] = {80, 80, 120, 100, 100, 200};

} // namespace

// Needs kelvraDMForm to exist, as the grids are tied to its datasets here. No rows are read yet.
TxysktjForm::TxysktjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xysktjForm"));
    setWindowTitle(QStringLiteral("学员上课统计"));
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowContextHelpButtonHint);
    TkelvraDMForm& dm = *kelvraDMForm;

    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("打印"), StatsScreen::printIcon());
    SpeedButton6 = Kit::flatButton(this, "SpeedButton6", QStringLiteral("导出"), StatsScreen::exportIcon());
    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("退出"), StatsScreen::exitIcon());
    BusyIndicator = StatsScreen::busyIndicator(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    Edit1 = Kit::lineEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    DBGrid1 = Kit::grid(this, "DBGrid1", &dm.ADODS_xyskdj, kDetailWidths, GridVariant::B);
    // The order of the four tab calls fixes the indexes that printing and exporting compare with
    // the Tab constants. Moving a tab means changing those constants too.
    addTab(PageControl1, QStringLiteral("学员上课明细"),
           {caption(this, QStringLiteral("查询日期：")), DateEdit1, caption(this, QStringLiteral("至")), DateEdit2,
            caption(this, QStringLiteral("学员编号或姓名：")), Edit1, BitBtn1},
           DBGrid1);

    DateEdit3 = Kit::dateEdit(this, "DateEdit3");
    DateEdit4 = Kit::dateEdit(this, "DateEdit4");
    Edit2 = Kit::lineEdit(this, "Edit2");
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("查询"));
    DBGrid2 = Kit::grid(this, "DBGrid2", &dm.ADODS_xyskhz, kTotalWidths, GridVariant::B);
    addTab(PageControl1, QStringLiteral("学员上课汇总"),
           {caption(this, QStringLiteral("查询日期：")), DateEdit3, caption(this, QStringLiteral("至")), DateEdit4,
            caption(this, QStringLiteral("学员编号或姓名：")), Edit2, BitBtn2},
           DBGrid2);

    // The day count; what may be typed is limited here, its range is checked in BitBtn3Click.
    Edit3 = Kit::digitsEdit(this, "Edit3");
    Edit3->setMaximumWidth(60);
    Edit4 = Kit::lineEdit(this, "Edit4");
    BitBtn3 = Kit::button(this, "BitBtn3", QStringLiteral("查询"));
    DBGrid3 = Kit::grid(this, "DBGrid3", &dm.ADODS_xyzjsk, kRecentWidths, GridVariant::B);
    addTab(PageControl1, QStringLiteral("学员最近上课"),
           {caption(this, QStringLiteral("最后一次上课超过")), Edit3, caption(this, QStringLiteral("天的学员")),
            caption(this, QStringLiteral("学员编号或姓名：")), Edit4, BitBtn3},
           DBGrid3);

    DateEdit5 = Kit::dateEdit(this, "DateEdit5");
    DateEdit6 = Kit::dateEdit(this, "DateEdit6");
    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    BitBtn4 = Kit::button(this, "BitBtn4", QStringLiteral("分析"));
    const StatsScreen::ChartTab analysis = StatsScreen::addChartTab(
        PageControl1, QStringLiteral("学员上课分析"),
        {caption(this, QStringLiteral("统计日期：")), DateEdit5, caption(this, QStringLiteral("至")), DateEdit6,
         caption(this, QStringLiteral("统计内容：")), ComboBox1, BitBtn4});
    DBChart1 = analysis.chart;
    SavePicture = analysis.savePicture;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(StatsScreen::toolbarRow({SpeedButton1, SpeedButton6, SpeedButton2}, BusyIndicator));
    layout->addWidget(PageControl1, 1);

    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4});
    Kit::onClick(BitBtn1, this, &TxysktjForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxysktjForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &TxysktjForm::BitBtn3Click);
    Kit::onClick(BitBtn4, this, &TxysktjForm::BitBtn4Click);
    Kit::onClick(SpeedButton1, this, &TxysktjForm::SpeedButton1Click);
    Kit::onClick(SpeedButton6, this, &TxysktjForm::SpeedButton6Click);
    Kit::onClick(SpeedButton2, this, &TxysktjForm::SpeedButton2Click);
    Kit::on(Edit3, &QLineEdit::textChanged, this, &TxysktjForm::Edit3Change);

    resize(772, 506);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

// The order has to agree with StatsRules::CheckinCount, to which BitBtn4Click casts the index.
// Called once, from the constructor, because each call appends the entries.
void TxysktjForm::FormCreate()
{
    ComboBox1->addItems({QStringLiteral("按日分析"), QStringLiteral("按月分析"), QStringLiteral("按课程分析")});
}

void TxysktjForm::prepare()
{
    // The details, the totals and the analysis each have a pair of dates; the recent tab goes by a
    // number of days instead.
    for (auto [from, to] : {std::pair{DateEdit1, DateEdit2}, {DateEdit3, DateEdit4}, {DateEdit5, DateEdit6}})
        StatsScreen::thisMonth(from, to);
    Edit1->clear();
    Edit2->clear();
    Edit4->clear();
    Edit3->setText(QStringLiteral("0"));
    ComboBox1->setCurrentIndex(0);

    // Millions of check-ins: only the period's rows are read.
    Dataset& details = kelvraDMForm->ADODS_xyskdj;
    details.setFilterInEngine(true);
    {
        // Passing false keeps the grid from painting a dataset that is only half read. The braces
        // end this busy state before rebuildTotals() below begins its own.
        StatsScreen::Busy busy(BusyIndicator, false);
        StatsScreen::refilter(details, StatsRules::checkinFilter({DateEdit1->date(), DateEdit2->date()}));
    }
    // The totals are of the same period, counted along the index on the
    // number: cheaper than walking every row just listed, which a paged list
    // would read again page by page.
    rebuildTotals({DateEdit3->date(), DateEdit4->date()}, {});
    // The recent list shows what was worked out last; the chart starts empty.
    kelvraDMForm->ADODS_xyzjsk.open();
    PageControl1->setCurrentIndex(DetailsTab);
}

// The period is checked before Busy starts, so a message about a bad date does not appear under a
// busy cursor. Busy then lasts until the refiltered rows have been read.
void TxysktjForm::BitBtn1Click()
{
    const auto period = StatsScreen::readPeriod(DateEdit1, DateEdit2);
    if (!period)
        return;
    StatsScreen::Busy busy(BusyIndicator, false);
    StatsScreen::refilter(kelvraDMForm->ADODS_xyskdj, StatsRules::checkinFilter(*period, Edit1->text()));
}

// Shared by prepare(), which passes an empty number for all students, and BitBtn2Click, which
// passes the text of Edit2. If the rule fails, the grid goes on showing what the work table still
// holds.
void TxysktjForm::rebuildTotals(const Period& period, const QString& number)
{
    StatsScreen::rebuild(kelvraDMForm->ADODS_xyskhz, BusyIndicator,
                         [&] { StatsRules::rebuildTotals(kelvraDMForm->mainADOC, period, number); });
}

void TxysktjForm::BitBtn2Click()
{
    if (const auto period = StatsScreen::readPeriod(DateEdit3, DateEdit4))
        rebuildTotals(*period, Edit2->text());
}

// Puts 0 back as soon as the box is cleared. setText() emits textChanged and so calls this again,
// but the text is then "0" and the second call does nothing.
void TxysktjForm::Edit3Change()
{
    if (Edit3->text().isEmpty())
        Edit3->setText(QStringLiteral("0"));
}

// Works the recent list out again from the day count and the text of Edit4. The count is checked
// before anything is rebuilt, so after the error message the former list still stands.
void TxysktjForm::BitBtn3Click()
{
    if (Edit3->text().isEmpty())
        Edit3->setText(QStringLiteral("0"));
    bool ok = false;
    const int days = Edit3->text().toInt(&ok);
    // toInt() clears ok when the text does not fit an int, so 99999999999 gets the same message as
    // a number just over the limit. Both 0 and kMaxRecentDays itself are accepted.
    if (!ok || days < 0 || days > StatsRules::kMaxRecentDays) {
        Messages::error(QStringLiteral("天数不能超过%1天！").arg(StatsRules::kMaxRecentDays));
        Edit3->setFocus();
        return;
    }
    // The rule runs within this call, so capturing the local day count by reference holds.
    StatsScreen::rebuild(kelvraDMForm->ADODS_xyzjsk, BusyIndicator, [&] {
        StatsRules::rebuildRecent(kelvraDMForm->mainADOC, Clock::today(), days, Edit4->text());
    });
}

// This analysis has no check box to lift the period, so two valid dates are required.
void TxysktjForm::BitBtn4Click()
{
    const auto period = StatsScreen::readPeriod(DateEdit5, DateEdit6);
    if (!period)
        return;
    // No selection (-1) is raised to 0, the analysis by day; index 1 gives the one by month.
    const auto kind = StatsRules::CheckinCount(qMax(0, ComboBox1->currentIndex()));
    StatsScreen::showCounts(DBChart1, BusyIndicator, ChartView::Kind::Bar,
                            [&] { StatsRules::countCheckins(kelvraDMForm->mainADOC, kind, *period); });
}

void TxysktjForm::SpeedButton1Click()
{
    // A generic lambda, because the reports have no common base that holds the labels. It asks
    // only that a report has members QRLabel4 and QRLabel5.
    auto stamp = [](auto* report, const QString& period) {
        report->QRLabel4->setText(period);
        report->QRLabel5->setText(StatsScreen::nowText());
    };
    switch (PageControl1->currentIndex()) {
    case DetailsTab:
        stamp(xyskmxreportForm, StatsScreen::periodText(DateEdit1, DateEdit2));
        xyskmxreportForm->preview();
        break;
    case TotalsTab:
        stamp(xyskhzreportForm, StatsScreen::periodText(DateEdit3, DateEdit4));
        xyskhzreportForm->preview();
        break;
    case RecentTab:
        // There are no dates on this tab, so its condition is printed in place of the period: with
        // 30 in the box the line reads 最后一次上课超过30天的学员.
        stamp(xyzjskreportForm, QStringLiteral("最后一次上课超过") + Edit3->text() + QStringLiteral("天的学员"));
        xyzjskreportForm->preview();
        break;
    case AnalysisTab: DBChart1->printPreview(); break;
    }
}

// Each list tab exports its own grid, and the analysis tab the counts behind its chart.
void TxysktjForm::SpeedButton6Click()
{
    switch (PageControl1->currentIndex()) {
    case DetailsTab: Exporter::exportGrid(this, DBGrid1, QStringLiteral("学员上课明细")); break;
    case TotalsTab: Exporter::exportGrid(this, DBGrid2, QStringLiteral("学员上课汇总")); break;
    case RecentTab: Exporter::exportGrid(this, DBGrid3, QStringLiteral("学员最近上课")); break;
    case AnalysisTab: StatsScreen::exportChart(this, DBChart1, QStringLiteral("学员上课分析")); break;
    }
}

// reject() arrives at done(), where the datasets are closed.
void TxysktjForm::SpeedButton2Click() { reject(); }

// Closes all three datasets whichever tab was used, since prepare() opens or refills each of them.
// A dataset opened there in future belongs in this list too.
void TxysktjForm::FormClose()
{
    for (Dataset* ds : {&kelvraDMForm->ADODS_xyskdj, &kelvraDMForm->ADODS_xyskhz, &kelvraDMForm->ADODS_xyzjsk})
        ds->closeFiltered();
    DBChart1->unbind();
}

// The cleanup goes before the base call, which hides the dialog and emits finished(); whoever
// reacts to that finds the datasets already closed.
void TxysktjForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
