// The statistics screens on the kept demo school (see benchschool.h): the
// attendance screen's opening (this month's check-ins and totals), the
// totals of a year, the recent-attendance list for N = 30, each chart kind
// over a year, and the other two screens' openings and charts. Each reports
// the program's peak resident memory so far (peak_MB) and its resident
// memory after the run (rss_MB).
#include "barefloor.h"
#include "benchschool.h"

#include "app/appsetup.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xysktj.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The day the demo school has reached.
const QDate kToday(2025, 6, 30);

using BenchSchool::memoryMb;

void reportMemory(benchmark::State& state)
{
    state.counters["peak_MB"] = memoryMb("VmHWM:");
    state.counters["rss_MB"] = memoryMb("VmRSS:");
}

struct Screens {
    TkelvraDMForm dm;
    std::unique_ptr<TxysktjForm> attendance;
    std::unique_ptr<TxyqktjForm> students;
    std::unique_ptr<TxykctjForm> courses;
    qint64 checkins = 0;

    Screens()
    {
        kelvraDMForm = &dm;
        BenchSchool::open(dm.mainADOC);
        checkins = dm.mainADOC.scalar(QStringLiteral("select count(*) from [学员上课登记]")).toLongLong();
        Clock::setFixed(QDateTime(kToday, QTime(17, 0)));
        attendance = std::make_unique<TxysktjForm>();
        students = std::make_unique<TxyqktjForm>();
        courses = std::make_unique<TxykctjForm>();
    }
};

// Made and freed inside main, while the application lives.
Screens* g_screens = nullptr;
Screens& screens() { return *g_screens; }

QDate yearAgo() { return kToday.addYears(-1).addDays(1); }

void settle() { QCoreApplication::processEvents(); }

// Arg 1: the details list read a page at a time, as the program does; 0:
// read whole, as it did. Paged first, so its peak is not the whole read's.
void BM_AttendanceOpening(benchmark::State& state)
{
    TxysktjForm* f = screens().attendance.get();
    Dataset& details = kelvraDMForm->ADODS_xyskdj;
    details.close();
    details.setPageSize(state.range(0) ? TkelvraDMForm::kListPageRows : 0);
    f->show();
    for (auto _ : state) {
        f->prepare();
        settle();
    }
    state.SetLabel(state.range(0) ? "paged" : "whole");
    state.counters["checkins_listed"] = double(details.recordCount());
    state.counters["checkins_held"] = double(details.heldRows());
    state.counters["checkins_all"] = double(screens().checkins);
    reportMemory(state);
    details.setPageSize(TkelvraDMForm::kListPageRows);
}

// The floor of the opening's details list: this month's check-ins stepped
// bare, on a copy of the school.
void BM_AttendanceOpeningFloor(benchmark::State& state)
{
    static const QString path = [] {
        const QString p = BenchSchool::workDir() + QStringLiteral("/floor_stats.qxd");
        BenchSchool::copyTo(p);
        return p;
    }();
    BareFloor bare(path, BenchSchool::key());
    const QString from = QStringLiteral("2025-06-01 00:00:00"), to = QStringLiteral("2025-06-30 23:59:59");
    int rows = 0;
    for (auto _ : state)
        rows = bare.checkinPeriod(from, to);
    state.counters["checkins_listed"] = double(rows);
    benchmark::DoNotOptimize(bare.sink());
}

void BM_AttendanceTotalsYear(benchmark::State& state)
{
    TxysktjForm* f = screens().attendance.get();
    f->PageControl1->setCurrentIndex(TxysktjForm::TotalsTab);
    f->DateEdit3->setDate(yearAgo());
    f->DateEdit4->setDate(kToday);
    for (auto _ : state) {
        f->BitBtn2Click();
        settle();
    }
    state.counters["students"] = double(kelvraDMForm->ADODS_xyskhz.recordCount());
    reportMemory(state);
}

void BM_AttendanceRecent30(benchmark::State& state)
{
    TxysktjForm* f = screens().attendance.get();
    f->PageControl1->setCurrentIndex(TxysktjForm::RecentTab);
    f->Edit3->setText(QStringLiteral("30"));
    for (auto _ : state) {
        f->BitBtn3Click();
        settle();
    }
    state.counters["students"] = double(kelvraDMForm->ADODS_xyzjsk.recordCount());
    reportMemory(state);
}

// 0 by day, 1 by month, 2 by course.
void BM_AttendanceChartYear(benchmark::State& state)
{
    TxysktjForm* f = screens().attendance.get();
    f->PageControl1->setCurrentIndex(TxysktjForm::AnalysisTab);
    f->DateEdit5->setDate(yearAgo());
    f->DateEdit6->setDate(kToday);
    f->ComboBox1->setCurrentIndex(int(state.range(0)));
    for (auto _ : state) {
        f->BitBtn4Click();
        settle();
    }
    state.SetLabel(f->ComboBox1->currentText().toStdString());
    state.counters["bars"] = double(f->DBChart1->points().size());
    reportMemory(state);
}

void BM_StudentsOpening(benchmark::State& state)
{
    TxysktjForm* a = screens().attendance.get();
    a->SpeedButton2Click();
    TxyqktjForm* f = screens().students.get();
    f->show();
    for (auto _ : state) {
        f->prepare();
        settle();
    }
    reportMemory(state);
}

// Every student, by 0 month, 1 year, 2 sex, 3 channel.
void BM_StudentsChart(benchmark::State& state)
{
    TxyqktjForm* f = screens().students.get();
    f->PageControl1->setCurrentIndex(TxyqktjForm::AnalysisTab);
    f->CheckBox1->setChecked(false);
    f->ComboBox1->setCurrentIndex(int(state.range(0)));
    for (auto _ : state) {
        f->BitBtn3Click();
        settle();
    }
    state.SetLabel(f->ComboBox1->currentText().toStdString());
    reportMemory(state);
}

void BM_CoursesOpening(benchmark::State& state)
{
    screens().students->SpeedButton2Click();
    TxykctjForm* f = screens().courses.get();
    f->show();
    for (auto _ : state) {
        f->prepare();
        settle();
    }
    state.counters["enrolments_listed"] = double(kelvraDMForm->ADODS_xykctj.recordCount());
    reportMemory(state);
}

// Every enrolment ever, 0 bars, 1 pie.
void BM_CoursesChart(benchmark::State& state)
{
    TxykctjForm* f = screens().courses.get();
    f->PageControl1->setCurrentIndex(TxykctjForm::AnalysisTab);
    f->CheckBox1->setChecked(false);
    (state.range(0) ? f->RadioButton2 : f->RadioButton1)->setChecked(true);
    for (auto _ : state) {
        f->BitBtn2Click();
        settle();
    }
    state.SetLabel(state.range(0) ? "pie" : "bars");
    reportMemory(state);
}

BENCHMARK(BM_AttendanceOpening)->ArgName("paged")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttendanceOpeningFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttendanceTotalsYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttendanceRecent30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttendanceChartYear)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentsOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentsChart)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoursesOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoursesChart)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_screens = new Screens; // build or open before any timing
    std::fprintf(stderr, "peak resident memory after opening the school: %.0f MB\n", memoryMb("VmHWM:"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_screens;
    return 0;
}
