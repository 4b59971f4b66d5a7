// The daily reminder and the reminder query on a large demo school
// (bench/benchschool.h): each empties its work tables, refills them with set
// statements in one transaction and reopens the datasets the screens show.
// The renewal list is one query the screens reopen for the day.
// The program works on a copy of the kept school; the floors (barefloor.h)
// run the same statements bare on a second copy, and the table at the end
// lists both.
#include "barefloor.h"
#include "benchschool.h"
#include "ratioreport.h"

#include "data/dataset.h"
#include "data/kelvradm.h"
#include "rules/reminders/reminderrules.h"
#include "rules/reminders/renewals.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using ReminderRules::Query;

struct School {
    TkelvraDMForm dm;
    // The work tables are written: on a copy, so the kept school stays as built.
    School()
    {
        const QString copy = QDir(BenchSchool::workDir()).filePath(QStringLiteral("reminders/kelv.qxd"));
        BenchSchool::copyTo(copy);
        dm.mainADOC.open(copy, BenchSchool::key());
    }
};

School& school()
{
    static School s;
    return s;
}

// Days across the year the demo school has reached, so month ends, the leap
// day's stand-in and the year's end are all in.
const QList<QDate> kDays = {QDate(2025, 6, 30), QDate(2025, 2, 28), QDate(2025, 12, 30), QDate(2025, 1, 1),
                            QDate(2025, 9, 15)};

BareFloor* bare = nullptr;

qint64 statementsRun() { return school().dm.mainADOC.statementsRun(); }

void countStatements(benchmark::State& state, qint64 before)
{
    state.counters["statements"] = benchmark::Counter(double(statementsRun() - before) / double(state.iterations()));
}

void BM_DailyReminder(benchmark::State& state)
{
    TkelvraDMForm& dm = school().dm;
    int i = 0;
    qint64 rows = 0;
    const qint64 before = statementsRun();
    for (auto _ : state) {
        dm.ADODS_srtx.close();
        dm.ADODS_tmpsjtx.close();
        const auto d = ReminderRules::fillDaily(dm.mainADOC, kDays[i++ % kDays.size()], int(state.range(0)));
        dm.ADODS_srtx.open();
        dm.ADODS_tmpsjtx.open();
        rows += d.birthdays + d.reminders;
    }
    countStatements(state, before);
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void query(benchmark::State& state, Query q, const ReminderRules::QueryRange& range)
{
    TkelvraDMForm& dm = school().dm;
    int i = 0;
    qint64 rows = 0;
    const qint64 before = statementsRun();
    for (auto _ : state) {
        dm.ADODS_tmpsjtx.close();
        rows += ReminderRules::fillQuery(dm.mainADOC, q, range, kDays[i++ % kDays.size()], 7);
        dm.ADODS_tmpsjtx.open();
    }
    countStatements(state, before);
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void BM_QueryAll(benchmark::State& st) { query(st, Query::All, {}); }
void BM_QueryBirthdays(benchmark::State& st) { query(st, Query::Birthdays, {}); }
void BM_QueryOnce(benchmark::State& st)
{
    query(st, Query::Once, {QStringLiteral("2025-06-01"), QStringLiteral("2025-07-31")});
}
void BM_QueryMonthly(benchmark::State& st) { query(st, Query::Monthly, {QStringLiteral("01"), QStringLiteral("10")}); }
void BM_QueryYearly(benchmark::State& st)
{
    query(st, Query::Yearly, {QStringLiteral("03-01"), QStringLiteral("09-30")});
}

// The renewal list as the reminder screens open it: one set query over the
// enrolments, reopened for each day with the default limits.
void BM_RenewalList(benchmark::State& state)
{
    Dataset& list = school().dm.ADOQ_xftx;
    int i = 0;
    qint64 rows = 0;
    const qint64 before = statementsRun();
    for (auto _ : state) {
        rows += Renewals::open(list, kDays[i++ % kDays.size()], {int(state.range(0)), int(state.range(1))});
        list.close();
    }
    countStatements(state, before);
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

// The floors: the rule functions' statements with their values bound in
// order, the work tables emptied and refilled in one transaction, then read
// whole as the datasets read them.
const std::string kLabelSql = "case [提醒类型] when '一次性' then '一次性提醒' when '每天' then '每天提醒' "
                              "when '每月' then '每月提醒' when '每年' then '每年提醒' else '' end";
const std::string kInsertReminders = "insert into [临时事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],"
                                     "[提醒内容]) select [学员编号],[学员姓名],[联系电话],"
                                     + kLabelSql + ",[提醒时间],[提醒内容] from [事件提醒]";
// This year's birthday: ?1 the year, ?2 1 in a leap year, ?3 today, ?4 the last day.
const std::string kBirthdaySql = "(case when substr([学员生日],6,5)='02-29' and ?2=0 then ?1||'-02-28' "
                                 "else ?1||'-'||substr([学员生日],6,5) end)";
const std::string kBirthdayWithin = "[学员生日] is not null and " + kBirthdaySql + ">=?3 and " + kBirthdaySql + "<=?4";
const std::string kPhoneSql = "ifnull([移动电话],'')||'；'||ifnull([固定电话],'')";

const std::string kDailyBirthdays = "insert into [生日提醒] ([学员编号],[学员姓名],[联系电话],[入学时间],[学员生日]) "
                                    "select [学员编号],[学员姓名],"
                                    + kPhoneSql + ",[入学时间],[学员生日] from [学员基本信息] where " + kBirthdayWithin
                                    + " order by [学员编号]";
const std::string kDailyReminders = kInsertReminders
                                    + " where ([提醒类型]='一次性' and [提醒时间] glob "
                                      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' and substr([提醒时间],1,10)=?1) "
                                      "or [提醒类型]='每天' or ([提醒类型]='每月' and [提醒时间] glob '[0-9][0-9]*' and "
                                      "substr([提醒时间],1,2)=?2) or ([提醒类型]='每年' and [提醒时间] glob "
                                      "'[0-9][0-9]-[0-9][0-9]*' and substr([提醒时间],1,5)=?3) order by rowid";
const std::string kQueryBirthdays = "insert into [临时事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],"
                                    "[提醒内容]) select [学员编号],[学员姓名],"
                                    + kPhoneSql
                                    + ",'生日提醒',substr([学员生日],1,10),'学员生日提醒' from [学员基本信息] where "
                                    + kBirthdayWithin + " order by [学员编号]";
const std::string kQueryAll = kInsertReminders + " order by rowid";
const std::string kQueryOnce = kInsertReminders
                               + " where [提醒类型]='一次性' and [提醒时间]>=?1 and [提醒时间]<=?2 order by rowid";
const std::string kQueryMonthly = kInsertReminders
                                  + " where [提醒类型]='每月' and [提醒时间] glob '[0-9][0-9]*' and "
                                    "substr([提醒时间],1,2)>=?1 and substr([提醒时间],1,2)<=?2 order by rowid";
const std::string kQueryYearly = kInsertReminders
                                 + " where [提醒类型]='每年' and [提醒时间] glob '[0-9][0-9]-[0-9][0-9]*' and "
                                   "substr([提醒时间],1,5)>=?1 and substr([提醒时间],1,5)<=?2 order by rowid";

QByteArray utf8(const QString& s) { return s.toUtf8(); }

std::vector<QByteArray> birthdayValues(const QDate& today, int days)
{
    return {utf8(today.toString(QStringLiteral("yyyy"))), QDate::isLeapYear(today.year()) ? "1" : "0",
            utf8(today.toString(QStringLiteral("yyyy-MM-dd"))),
            utf8(today.addDays(days).toString(QStringLiteral("yyyy-MM-dd")))};
}

void BM_DailyReminderFloor(benchmark::State& state)
{
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QDate today = kDays[i++ % kDays.size()];
        bare->run("BEGIN IMMEDIATE");
        bare->run("delete from [生日提醒]");
        rows += bare->run(kDailyBirthdays.c_str(), birthdayValues(today, int(state.range(0))));
        bare->run("delete from [临时事件提醒]");
        rows += bare->run(kDailyReminders.c_str(), {utf8(today.toString(QStringLiteral("yyyy-MM-dd"))),
                                                    utf8(QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0'))),
                                                    utf8(today.toString(QStringLiteral("MM-dd")))});
        bare->run("COMMIT");
        bare->rows("select * from [生日提醒] order by [学员生日]");
        bare->rows("select * from [临时事件提醒]");
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

// One query's floor: the inserts given the day.
void queryFloor(benchmark::State& state, const std::function<int(const QDate&)>& insert)
{
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        bare->run("BEGIN IMMEDIATE");
        bare->run("delete from [临时事件提醒]");
        rows += insert(kDays[i++ % kDays.size()]);
        bare->run("COMMIT");
        bare->rows("select * from [临时事件提醒]");
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

int birthdaysFloor(const QDate& today) { return bare->run(kQueryBirthdays.c_str(), birthdayValues(today, 7)); }

void BM_QueryAllFloor(benchmark::State& st)
{
    queryFloor(st, [](const QDate& d) { return birthdaysFloor(d) + bare->run(kQueryAll.c_str()); });
}
void BM_QueryBirthdaysFloor(benchmark::State& st) { queryFloor(st, birthdaysFloor); }
void BM_QueryOnceFloor(benchmark::State& st)
{
    queryFloor(st, [](const QDate&) {
        return bare->run(kQueryOnce.c_str(), {"2025-06-01 00:00:00", "2025-07-31 23:59:59"});
    });
}
void BM_QueryMonthlyFloor(benchmark::State& st)
{
    queryFloor(st, [](const QDate&) { return bare->run(kQueryMonthly.c_str(), {"01", "10"}); });
}
void BM_QueryYearlyFloor(benchmark::State& st)
{
    queryFloor(st, [](const QDate&) { return bare->run(kQueryYearly.c_str(), {"03-01", "09-30"}); });
}

// The renewal list's own text, its three values bound in the order they
// first appear (the sessions limit, today, the day past the window).
void BM_RenewalListFloor(benchmark::State& state)
{
    const QByteArray sql = school().dm.ADOQ_xftx.sql().toUtf8();
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QDate today = kDays[i++ % kDays.size()];
        rows += bare->rows(sql.constData(),
                           {QByteArray::number(state.range(0)),
                            utf8(today.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))),
                            utf8(today.addDays(state.range(1) + 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")))});
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void registerAll(RatioReporter& report)
{
    using Fn = void (*)(benchmark::State&);
    const auto add = [&](const std::string& step, Fn app, Fn floor, std::vector<int64_t> args) {
        report.addStep(step, "", "");
        auto* a = benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond);
        auto* f = benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
        if (!args.empty()) {
            a->Args(args);
            f->Args(args);
        }
    };
    for (int days : {0, 7, 30})
        add("daily-" + std::to_string(days), BM_DailyReminder, BM_DailyReminderFloor, {days});
    add("query-all", BM_QueryAll, BM_QueryAllFloor, {});
    add("query-birthdays", BM_QueryBirthdays, BM_QueryBirthdaysFloor, {});
    add("query-once", BM_QueryOnce, BM_QueryOnceFloor, {});
    add("query-monthly", BM_QueryMonthly, BM_QueryMonthlyFloor, {});
    add("query-yearly", BM_QueryYearly, BM_QueryYearlyFloor, {});
    add("renewals-3-7", BM_RenewalList, BM_RenewalListFloor, {3, 7});
    add("renewals-10-30", BM_RenewalList, BM_RenewalListFloor, {10, 30});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    school(); // build or open before any timing
    auto floor = BareFloor::onCopy(QStringLiteral("reminders-floor"));
    bare = floor.get();
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    bare = nullptr;
    return 0;
}
