/*
 * Drives a two-tab dialog in which the enrolment list works on one dataset, ADODS_xykctj, and the
 * analysis on a chart of counts. The constructor only builds and connects widgets; prepare() has
 * to run before the dialog is shown, to fill the course box, reset the controls and read the first
 * rows. A query turns the controls into filter text for the dataset, and the grid, its export, the
 * printed list and the check-in dialog then all work from that filtered dataset. An analysis has
 * the rules count into a work table that the chart shows. Closing passes through done(), which
 * releases the dataset and the chart.
 */
#include "screens/reports/xykctj.h"

#include "app/forms.h"
#include "app/main.h"
#include "app/permission.h"
#include "screens/attendance/xyskdj.h"
#include "data/kelvradm.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"
#include "rules/reports/statsrules.h"
#include "screens/reports/statsscreen.h"
#include "screens/reports/xykctjreport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using Kit::caption;
using StatsScreen::addTab;

namespace {
// Has to stay the first entry of ComboBox1: BitBtn1Click recognises it by index 0, not by this
// text.
const QString kAllCourses = QStringLiteral("所有课程");
constexpr int kListWidths[] = {0, 70, 70, 0, 100, 120, 50, 50, 70, 70, 60, 250};
} // namespace

// Sets no dates, courses or rows; prepare() does that. kelvraDMForm must already exist, because
// the address of its dataset is handed to the grid.
TxykctjForm::TxykctjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xykctjForm"));
    setWindowTitle(QStringLiteral("学员课程统计"));
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowContextHelpButtonHint);

    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("打印"), StatsScreen::printIcon());
    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("课程设置"),
                                   Kit::standardIcon(QStyle::SP_FileDialogNewFolder));
    SpeedButton4 = Kit::flatButton(this, "SpeedButton4", QStringLiteral("上课登记"),
                                   Kit::standardIcon(QStyle::SP_DialogApplyButton));
    SpeedButton6 = Kit::flatButton(this, "SpeedButton6", QStringLiteral("导出"), StatsScreen::exportIcon());
    SpeedButton3 = Kit::flatButton(this, "SpeedButton3", QStringLiteral("退出"), StatsScreen::exitIcon());
    BusyIndicator = StatsScreen::busyIndicator(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    ComboBox1->setMinimumWidth(110);
    Edit1 = Kit::lineEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    DBGrid1 = Kit::grid(this, "DBGrid1", &kelvraDMForm->ADODS_xykctj, kListWidths, GridVariant::B);
    // Tabs are numbered in the order they are added, so this one comes first to match ListTab (0)
    // and the chart tab second to match AnalysisTab (1). Printing and exporting choose by these
    // numbers.
    addTab(PageControl1, QStringLiteral("学员课程表"),
           {caption(this, QStringLiteral("报名时间：")), DateEdit1, caption(this, QStringLiteral("至")), DateEdit2,
            caption(this, QStringLiteral("所报课程：")), ComboBox1, caption(this, QStringLiteral("学员编号或姓名：")),
            Edit1, BitBtn1},
           DBGrid1);

    CheckBox1 = Kit::checkBox(this, "CheckBox1", QStringLiteral("报名时间："));
    DateEdit3 = Kit::dateEdit(this, "DateEdit3");
    DateEdit4 = Kit::dateEdit(this, "DateEdit4");
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("分析"));
    // Radio buttons under one parent exclude each other by Qt's default, so BitBtn2Click needs to
    // test only the first.
    RadioButton1 = Kit::radioButton(this, "RadioButton1", QStringLiteral("柱状图"));
    RadioButton2 = Kit::radioButton(this, "RadioButton2", QStringLiteral("饼状图"));
    const StatsScreen::ChartTab analysis = StatsScreen::addChartTab(PageControl1, QStringLiteral("学员课程分析"),
                                                                    {CheckBox1, DateEdit3,
                                                                     caption(this, QStringLiteral("至")), DateEdit4,
                                                                     BitBtn2, RadioButton1, RadioButton2});
    DBChart1 = analysis.chart;
    SavePicture = analysis.savePicture;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(
        StatsScreen::toolbarRow({SpeedButton2, SpeedButton1, SpeedButton4, SpeedButton6, SpeedButton3}, BusyIndicator));
    // The stretch of 1 gives the tabs the spare height when the dialog is enlarged.
    layout->addWidget(PageControl1, 1);

    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TxykctjForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxykctjForm::BitBtn2Click);
    Kit::onClick(SpeedButton2, this, &TxykctjForm::SpeedButton2Click);
    Kit::onClick(SpeedButton1, this, &TxykctjForm::SpeedButton1Click);
    Kit::onClick(SpeedButton4, this, &TxykctjForm::SpeedButton4Click);
    Kit::onClick(SpeedButton6, this, &TxykctjForm::SpeedButton6Click);
    Kit::onClick(SpeedButton3, this, &TxykctjForm::SpeedButton3Click);

    resize(772, 506);
    // Without a screen the position is left alone. Otherwise the two centres are subtracted: an
    // available area of 1920 by 1040 at the origin has its centre at (959, 519), a 772 by 506
    // dialog at (385, 252), so it moves to (574, 267). The resize must come first for rect() to be
    // right.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TxykctjForm::prepare()
{
    // Every catalogue course, stopped ones too, in the order read.
    ComboBox1->clear();
    ComboBox1->addItem(kAllCourses);
    ComboBox1->addItems(StatsRules::courseNames(kelvraDMForm->mainADOC));

    // Both tabs start on the same period; on 15 May that is 1 May to 15 May. The filter below
    // reads the first pair back, so the dates are set before it.
    StatsScreen::thisMonth(DateEdit1, DateEdit2);
    StatsScreen::thisMonth(DateEdit3, DateEdit4);
    ComboBox1->setCurrentIndex(0);
    Edit1->clear();
    CheckBox1->setChecked(true);
    RadioButton1->setChecked(true);

    Dataset& enrolments = kelvraDMForm->ADODS_xykctj;
    // Set before the first refilter(), so that this reading already fetches the matching rows
    // alone. BitBtn1Click relies on the setting without repeating it.
    enrolments.setFilterInEngine(true);
    StatsScreen::refilter(enrolments, StatsRules::enrolmentFilter({DateEdit1->date(), DateEdit2->date()}));
    PageControl1->setCurrentIndex(ListTab);
}

// On a bad date readPeriod() has already told the user and moved the focus, so the click simply
// ends and the list keeps its rows.
void TxykctjForm::BitBtn1Click()
{
    const auto period = StatsScreen::readPeriod(DateEdit1, DateEdit2);
    if (!period)
        return;
    // Index 0 is the entry for all courses and -1 means no selection; both give an empty name.
    // Index 3 gives the name of the third course.
    const QString course = ComboBox1->currentIndex() > 0 ? ComboBox1->currentText() : QString();
    StatsScreen::refilter(kelvraDMForm->ADODS_xykctj, StatsRules::enrolmentFilter(*period, course, Edit1->text()));
}

void TxykctjForm::BitBtn2Click()
{
    // Stays empty when the box is unticked, which counts without a period. A ticked box with a bad
    // date stops the analysis instead, so a typing mistake is not taken for "no limit".
    std::optional<StatsRules::Period> enrolled;
    if (CheckBox1->isChecked()) {
        enrolled = StatsScreen::readPeriod(DateEdit3, DateEdit4);
        if (!enrolled)
            return;
    }
    // The chart kind is read at the click, so a change of radio button takes effect with the next
    // 分析.
    StatsScreen::showCounts(DBChart1, BusyIndicator,
                            RadioButton1->isChecked() ? ChartView::Kind::Bar : ChartView::Kind::Pie,
                            [&] { StatsRules::countEnrolments(kelvraDMForm->mainADOC, enrolled); });
}

void TxykctjForm::SpeedButton2Click()
{
    if (PageControl1->currentIndex() == AnalysisTab) {
        DBChart1->printPreview();
        return;
    }
    // The report object is reused, so both labels are written again before each preview; otherwise
    // it would carry the period and time of the last one.
    xykctjreportForm->QRLabel4->setText(StatsScreen::periodText(DateEdit1, DateEdit2));
    xykctjreportForm->QRLabel5->setText(StatsScreen::nowText());
    xykctjreportForm->preview();
}

void TxykctjForm::SpeedButton1Click()
{
    if (!PermissionGate(QStringLiteral("课程设置")))
        return;
    // Exactly as the main window's own entry opens the catalogue.
    mainForm->N17Click();
}

// The permission is asked first, then for a row: the dialog needs the number and name of the
// current enrolment, and a closed or empty list has none.
void TxykctjForm::SpeedButton4Click()
{
    if (!PermissionGate(QStringLiteral("上课登记")))
        return;
    const Dataset& enrolments = kelvraDMForm->ADODS_xykctj;
    if (!enrolments.isOpen() || enrolments.isEmpty())
        return;
    // Open mode 2: the dialog updates this list's row, not the student panel.
    xyskdjForm->prepare(2, enrolments, enrolments.asString(QStringLiteral("学员编号")),
                        enrolments.asString(QStringLiteral("学员姓名")));
    Modal::run(xyskdjForm);
}

void TxykctjForm::SpeedButton6Click()
{
    if (PageControl1->currentIndex() == AnalysisTab)
        StatsScreen::exportChart(this, DBChart1, QStringLiteral("学员课程分析"));
    else
        Exporter::exportGrid(this, DBGrid1, QStringLiteral("学员课程表"));
}

// QDialog::reject() calls done(), so this button cleans up just as Esc does.
void TxykctjForm::SpeedButton3Click() { reject(); }

// The dataset belongs to the data module and outlives the dialog's showing, so it is closed here
// and not left to a destructor.
void TxykctjForm::FormClose()
{
    kelvraDMForm->ADODS_xykctj.closeFiltered();
    DBChart1->unbind();
}

// Accepting, rejecting and the window's close button all lead here. The base call comes last
// because it hides the dialog and reports the result, by which time the data has been let go.
void TxykctjForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}
