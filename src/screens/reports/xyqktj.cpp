/*
 * Drives a two-tab dialog: a list of students read through the dataset ADODS_xyjbxx, and a bar
 * chart of student counts. The constructor builds the widgets and fills the box of analyses once,
 * while prepare() resets the controls and reads this month's students before the dialog is shown.
 * The simple query and the advanced query both work on that one dataset, so the grid, the export
 * and the printed list follow whichever ran last. The analysis has its own dates and does not
 * depend on the list. Closing passes through done(), which releases the dataset and the chart.
 */
#include "screens/reports/xyqktj.h"

#include "app/forms.h"
#include "data/kelvradm.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"
#include "rules/reports/statsrules.h"
#include "screens/reports/statsscreen.h"
#include "screens/students/gjcx.h"
#include "screens/students/xyxxreport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using Kit::caption;
using StatsScreen::addTab;

namespace {
constexpr int kListWidths[] = {70, 70, 70, 90, 90, 70, 60, 60, 70, 70, 120, 120, 150, 0};
} // namespace

TxyqktjForm::TxyqktjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyqktjForm"));
    setWindowTitle(QStringLiteral("学员情况统计"));
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowContextHelpButtonHint);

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
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("高级查询"));
    DBGrid1 = Kit::grid(this, "DBGrid1", &kelvraDMForm->ADODS_xyjbxx, kListWidths, GridVariant::B);
    // Added before the chart tab, so that the tab numbers agree with ListTab (0) and AnalysisTab
    // (1), by which printing and exporting choose.
    addTab(PageControl1, QStringLiteral("学员基本情况表"),
           {caption(this, QStringLiteral("入学时间：")), DateEdit1, caption(this, QStringLiteral("至")), DateEdit2,
            caption(this, QStringLiteral("学员编号或姓名：")), Edit1, BitBtn1, BitBtn2},
           DBGrid1);

    CheckBox1 = Kit::checkBox(this, "CheckBox1", QStringLiteral("入学时间："));
    DateEdit3 = Kit::dateEdit(this, "DateEdit3");
    DateEdit4 = Kit::dateEdit(this, "DateEdit4");
    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    BitBtn3 = Kit::button(this, "BitBtn3", QStringLiteral("分析"));
    const StatsScreen::ChartTab analysis = StatsScreen::addChartTab(PageControl1, QStringLiteral("学员情况分析"),
                                                                    {CheckBox1, DateEdit3,
                                                                     caption(this, QStringLiteral("至")), DateEdit4,
                                                                     caption(this, QStringLiteral("分析内容：")),
                                                                     ComboBox1, BitBtn3});
    DBChart1 = analysis.chart;
    SavePicture = analysis.savePicture;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(StatsScreen::toolbarRow({SpeedButton1, SpeedButton6, SpeedButton2}, BusyIndicator));
    layout->addWidget(PageControl1, 1);

    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TxyqktjForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxyqktjForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &TxyqktjForm::BitBtn3Click);
    Kit::onClick(SpeedButton1, this, &TxyqktjForm::SpeedButton1Click);
    Kit::onClick(SpeedButton6, this, &TxyqktjForm::SpeedButton6Click);
    Kit::onClick(SpeedButton2, this, &TxyqktjForm::SpeedButton2Click);

    resize(772, 506);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Comes last because it needs ComboBox1 to exist.
    FormCreate();
}

// The entries must stand in the order of StatsRules::StudentCount, since BitBtn3Click casts the
// index to that type. Runs once only: a second call would append the four entries again.
void TxyqktjForm::FormCreate()
{
    ComboBox1->addItems({QStringLiteral("按月分析入学情况"), QStringLiteral("按年分析入学情况"),
                         QStringLiteral("按性别分析"), QStringLiteral("按报名途径分析")});
}

// Has to run before the dialog is shown, as FormClose() leaves the dataset closed. The dates are
// set before refilter(), which takes its period from them.
void TxyqktjForm::prepare()
{
    StatsScreen::thisMonth(DateEdit1, DateEdit2);
    StatsScreen::thisMonth(DateEdit3, DateEdit4);
    Edit1->clear();
    ComboBox1->setCurrentIndex(0);
    CheckBox1->setChecked(true);
    StatsScreen::refilter(kelvraDMForm->ADODS_xyjbxx, StatsRules::entryFilter({DateEdit1->date(), DateEdit2->date()}));
    PageControl1->setCurrentIndex(ListTab);
}

// Without a valid period nothing is refiltered and the list keeps its rows; readPeriod() has
// already informed the user.
void TxyqktjForm::BitBtn1Click()
{
    if (const auto period = StatsScreen::readPeriod(DateEdit1, DateEdit2))
        StatsScreen::refilter(kelvraDMForm->ADODS_xyjbxx, StatsRules::entryFilter(*period, Edit1->text()));
}

// The dataset is handed over before the dialog runs, so that it knows which list to filter. The
// date boxes and Edit1 keep their contents, and the next 查询 builds its filter from them again.
void TxyqktjForm::BitBtn2Click()
{
    // The advanced query filters this same list.
    gjcxForm->prepare(kelvraDMForm->ADODS_xyjbxx);
    Modal::run(gjcxForm);
}

void TxyqktjForm::BitBtn3Click()
{
    // An unticked box leaves this empty and the count has no period. With the box ticked, a date
    // that cannot be read ends the click rather than widening the count to everyone.
    std::optional<StatsRules::Period> entered;
    if (CheckBox1->isChecked()) {
        entered = StatsScreen::readPeriod(DateEdit3, DateEdit4);
        if (!entered)
            return;
    }
    // currentIndex() is -1 when nothing is selected; qMax makes that 0, the analysis by month.
    // Index 2, 按性别分析, becomes the StudentCount of value 2.
    const auto kind = StatsRules::StudentCount(qMax(0, ComboBox1->currentIndex()));
    StatsScreen::showCounts(DBChart1, BusyIndicator, ChartView::Kind::Bar,
                            [&] { StatsRules::countStudents(kelvraDMForm->mainADOC, kind, entered); });
}

// The report is not this screen's own, so its data source is set before each preview and not just
// once. On the analysis tab the chart is printed and the report left untouched.
void TxyqktjForm::SpeedButton1Click()
{
    if (PageControl1->currentIndex() == AnalysisTab) {
        DBChart1->printPreview();
        return;
    }
    // The roster's list report, on this list as shown.
    xyxxreportForm->QuickRep1->setDataSource(&kelvraDMForm->ADODS_xyjbxx);
    xyxxreportForm->preview();
}

// The analysis tab gives the counts behind the chart, the list tab the grid.
void TxyqktjForm::SpeedButton6Click()
{
    if (PageControl1->currentIndex() == AnalysisTab)
        StatsScreen::exportChart(this, DBChart1, QStringLiteral("学员情况分析"));
    else
        Exporter::exportGrid(this, DBGrid1, QStringLiteral("学员基本情况表"));
}

void TxyqktjForm::SpeedButton2Click() { reject(); }

// Runs from done() on every closing; the next prepare() reads the list afresh.
void TxyqktjForm::FormClose()
{
    kelvraDMForm->ADODS_xyjbxx.closeFiltered();
    DBChart1->unbind();
}

// Overridden because QDialog sends accept(), reject() and the window's close button through it, so
// no way out skips FormClose().
void TxyqktjForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
