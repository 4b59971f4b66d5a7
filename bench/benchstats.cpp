// The statistics screens on the kept demo school (see benchschool.h): the
// attendance screen's opening (this month's check-ins and totals) and the
// roster's list, each paged and whole beside one floor, the totals of a year, the recent-attendance list for N = 30,
// each chart kind over a year, and the other two screens' openings and charts. Each reports the program's peak resident
// memory so far (peak_MB) and its resident memory after the run (rss_MB). The screens write their work tables, so they
// run on a copy of the school; each step's floor (barefloor.h) runs the same work's statements bare on a second copy,
// and the table at the end lists both.
#include "barefloor.h"
#include "benchschool.h"
#include "ratioreport.h"

#include "app/appsetup.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xysktj.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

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

    explicit Screens(const QString& file)
    {
        kelvraDMForm = &dm;
        dm.mainADOC.open(file, BenchSchool::key());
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
BareFloor* bare = nullptr;

QDate yearAgo() { return kToday.addYears(-1).addDays(1); }

// The bounds of a period as the check-in and enrolment times are stored.
std::vector<QByteArray> bounds(const QDate& from, const QDate& to)
{
    return {from.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(),
            to.toString(QStringLiteral("yyyy-MM-dd 23:59:59")).toUtf8()};
}
std::vector<QByteArray> thisMonth() { return bounds(QDate(kToday.year(), kToday.month(), 1), kToday); }
std::vector<QByteArray> lastYear() { return bounds(yearAgo(), kToday); }

// ---- the floors: each work table rebuilt by its set statement in one
// transaction and read back, as a grid or chart reads it -------------------

void refill(const char* table, const char* insert, const std::vector<QByteArray>& values)
{
    bare->run("BEGIN IMMEDIATE");
    bare->run((std::string("delete from [") + table + "]").c_str());
    bare->run(insert, values);
    bare->run("COMMIT");
}

// The statements of the rules (statsrules.cpp), values bound in order.
const char* const kTotals
    = "insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) "
      "select b, (select f.[学员姓名] from [学员上课登记] f where f.[编号] = x % 1099511627776), x / 1099511627776 "
      "from (with recursive [号](b) as (select min([学员编号]) from [学员上课登记] union all "
      "select (select min(k.[学员编号]) from [学员上课登记] k where k.[学员编号] > [号].b) from [号] where b is not null) "
      "select b, (select count(*) * 1099511627776 + min([编号]) from [学员上课登记] "
      "where [学员编号] = [号].b and [登记时间]>=?1 and [登记时间]<=?2) as x from [号] where b is not null "
      "union all select null, (select count(*) * 1099511627776 + min([编号]) from [学员上课登记] "
      "where [学员编号] is null and [登记时间]>=?1 and [登记时间]<=?2)) where x is not null";

int totalsFloor(const std::vector<QByteArray>& period)
{
    refill("学员上课汇总", kTotals, period);
    return bare->rows("select * from [学员上课汇总] order by [学员编号]");
}

int countsFloor(const char* insert, const std::vector<QByteArray>& values)
{
    refill("学员统计", insert, values);
    return bare->rows("select * from [学员统计] order by [统计项目]");
}

// The period's check-ins as the engine lists them, newest first, then the
// totals of the same period and both lists the screen shows.
void openingFloor(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        rows = bare->rows("select rowid, * from [学员上课登记] where [登记时间]>=?1 and [登记时间]<=?2 "
                          "order by [登记时间] DESC",
                          thisMonth());
        totalsFloor(thisMonth());
        bare->rows("select * from [学员最近上课] order by [学员编号]");
    }
    state.counters["checkins_listed"] = double(rows);
}

void totalsYearFloor(benchmark::State& state)
{
    for (auto _ : state)
        totalsFloor(lastYear());
}

void recentFloor(benchmark::State& state)
{
    const std::vector<QByteArray> limit{kToday.addDays(-30).toString(QStringLiteral("yyyy-MM-dd 23:59:59")).toUtf8()};
    for (auto _ : state) {
        refill("学员最近上课",
               "insert into [学员最近上课] ([学员编号],[学员姓名],[最后一次上课],[移动电话],[固定电话],[联系地址]) "
               "select [学员编号],[学员姓名],[最后],[移动电话],[固定电话],[联系地址] from "
               "(select s.*, (select max(d.[登记时间]) from [学员上课登记] d where d.[学员编号]=s.[学员编号]) as [最后] "
               "from [学员基本信息] s) where [最后]<=?1 order by [学员编号]",
               limit);
        bare->rows("select * from [学员最近上课] order by [学员编号]");
    }
}

// 0 by day, 1 by month, 2 by course: the rules' statements.
void chartYearFloor(benchmark::State& state)
{
    static const char* const inserts[] = {
        "insert into [学员统计] ([统计项目],[学员人数]) with recursive [日](d) as ("
        " select substr(min([登记时间]),1,10) from [学员上课登记] where [登记时间] >= ?1 and [登记时间] <= ?2"
        " union all select (select substr(min(k.[登记时间]),1,10) from [学员上课登记] k"
        "  where k.[登记时间] > [日].d || ' 23:59:59' and k.[登记时间] <= ?2) from [日] where d is not null) "
        "select d, (select count(*) from [学员上课登记] k"
        " where k.[登记时间] >= d || ' 00:00:00' and k.[登记时间] <= d || ' 23:59:59') from [日] where d is not null",
        "insert into [学员统计] ([统计项目],[学员人数]) with recursive [月](m) as ("
        " select substr(min([登记时间]),1,7) from [学员上课登记] where [登记时间] >= ?1 and [登记时间] <= ?2"
        " union all select (select substr(min(k.[登记时间]),1,7) from [学员上课登记] k"
        "  where k.[登记时间] > [月].m || '-31 23:59:59' and k.[登记时间] <= ?2) from [月] where m is not null) "
        "select substr(m,6,2) || '月', sum(n) from ("
        " select m, (select count(*) from [学员上课登记] k"
        "  where k.[登记时间] >= case when m || '-01 00:00:00' > ?1 then m || '-01 00:00:00' else ?1 end"
        "  and k.[登记时间] <= case when m || '-31 23:59:59' < ?2 then m || '-31 23:59:59' else ?2 end) as n"
        " from [月] where m is not null) group by substr(m,6,2)",
        "insert into [学员统计] ([统计项目],[学员人数]) select k, sum(n) from (with recursive [课](k) as ("
        " select min([课程名称]) from [学员上课登记] union all"
        " select (select min(c.[课程名称]) from [学员上课登记] c where c.[课程名称] > [课].k) from [课] where k is not null)"
        " select k, (select count(*) from [学员上课登记] d where d.[课程名称] = [课].k"
        "  and d.[登记时间] >= ?1 and d.[登记时间] <= ?2) as n from [课] where k is not null"
        " union all select '', (select count(*) from [学员上课登记] d where d.[课程名称] is null"
        "  and d.[登记时间] >= ?1 and d.[登记时间] <= ?2)) where n > 0 group by k",
    };
    for (auto _ : state)
        countsFloor(inserts[state.range(0)], lastYear());
}

void studentsOpeningFloor(benchmark::State& state)
{
    const std::vector<QByteArray> month{QDate(kToday.year(), kToday.month(), 1).toString(Qt::ISODate).toUtf8(),
                                        kToday.toString(Qt::ISODate).toUtf8()};
    for (auto _ : state)
        bare->rows("select * from [学员基本信息] where [入学时间]>=?1 and [入学时间]<=?2 order by [学员编号]", month);
}

// Every student, by 0 month, 1 year, 2 sex, 3 channel.
void studentsChartFloor(benchmark::State& state)
{
    static const char* const keys[] = {"substr([入学时间],6,2)||'月'", "substr([入学时间],1,4)||'年'",
                                       "coalesce([学员性别],'')", "coalesce([报名途径],'')"};
    const std::string insert = std::string("insert into [学员统计] ([统计项目],[学员人数]) select k, count(*) from "
                                           "(select ")
                               + keys[state.range(0)] + " as k from [学员基本信息]) group by k";
    for (auto _ : state)
        countsFloor(insert.c_str(), {});
}

void coursesOpeningFloor(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = bare->rows("select * from [学员课程] where [报名时间]>=?1 and [报名时间]<=?2 order by [报名时间] DESC",
                          thisMonth());
    state.counters["enrolments_listed"] = double(rows);
}

void coursesChartFloor(benchmark::State& state)
{
    for (auto _ : state)
        countsFloor("insert into [学员统计] ([统计项目],[学员人数]) select k, count(*) from "
                    "(select coalesce([课程名称],'') as k from [学员课程]) group by k",
                    {});
}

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
    details.close();
    details.setPageSize(TkelvraDMForm::kListPageRows);
}

// The roster's list of every student, opened and its first screen of rows
// read as the grid shows them; arg 1 paged, 0 whole.
void BM_RosterList(benchmark::State& state)
{
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    roster.close();
    roster.setPageSize(state.range(0) ? TkelvraDMForm::kListPageRows : 0);
    for (auto _ : state) {
        roster.close();
        roster.open();
        for (int r = 0; r < 30 && r < roster.rowCount(); ++r)
            for (int c = 0; c < roster.fieldCount(); ++c)
                benchmark::DoNotOptimize(roster.valueAt(r, c));
    }
    state.SetLabel(state.range(0) ? "paged" : "whole");
    state.counters["students"] = double(roster.recordCount());
    state.counters["held"] = double(roster.heldRows());
    reportMemory(state);
    roster.close();
    roster.setPageSize(TkelvraDMForm::kListPageRows);
}

void rosterFloor(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = bare->rows("select rowid, * from [学员基本信息] order by [学员编号]");
    state.counters["students"] = double(rows);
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

void registerAll(RatioReporter& report)
{
    using Fn = void (*)(benchmark::State&);
    const auto pair = [&](const std::string& step, Fn app, Fn floor, int arg = -1, const std::string& aim = {}) {
        report.addStep(step, {}, aim);
        auto* a = benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond);
        auto* f = benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
        if (arg >= 0) {
            a->Arg(arg);
            f->Arg(arg);
        }
    };
    // The lists paged and whole, beside one floor each.
    const auto both = [&](const std::string& step, Fn app, Fn floor, const std::string& aim) {
        report.addStep(step, {}, aim);
        report.addStep(step + "-whole", step, "");
        benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Arg(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((step + "-whole/app").c_str(), app)->Arg(0)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
    };
    both("attendance-open", BM_AttendanceOpening, openingFloor, "<200ms");
    both("roster-list", BM_RosterList, rosterFloor, "");
    pair("totals-year", BM_AttendanceTotalsYear, totalsYearFloor, -1, "<300ms");
    pair("recent-30", BM_AttendanceRecent30, recentFloor);
    for (int k = 0; k < 3; ++k)
        pair("checkin-chart-" + std::to_string(k), BM_AttendanceChartYear, chartYearFloor, k, "<300ms");
    pair("students-open", BM_StudentsOpening, studentsOpeningFloor);
    for (int k = 0; k < 4; ++k)
        pair("students-chart-" + std::to_string(k), BM_StudentsChart, studentsChartFloor, k);
    pair("courses-open", BM_CoursesOpening, coursesOpeningFloor);
    for (int k = 0; k < 2; ++k)
        pair("courses-chart-" + std::to_string(k), BM_CoursesChart, coursesChartFloor, k);
}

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
    // Built or checked before any timing; the screens and the floor each on a copy.
    BenchSchool::path();
    const QDir work(BenchSchool::workDir());
    const QString program = work.filePath(QStringLiteral("stats/kelv.qxd"));
    BenchSchool::copyTo(program);
    auto floor = BareFloor::onCopy(QStringLiteral("stats-floor"));
    bare = floor.get();
    g_screens = new Screens(program);
    std::fprintf(stderr, "peak resident memory after opening the school: %.0f MB\n", memoryMb("VmHWM:"));
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    delete g_screens;
    bare = nullptr;
    return 0;
}
