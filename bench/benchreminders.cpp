// The daily reminder and the reminder query on a large demo school
// (bench/benchschool.h): each empties its work tables, refills them with set
// statements in one transaction and reopens the datasets the screens show.
#include "benchschool.h"

#include "data/dataset.h"
#include "data/kelvradm.h"
#include "rules/reminders/reminderrules.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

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

void BM_DailyReminder(benchmark::State& state)
{
    TkelvraDMForm& dm = school().dm;
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        dm.ADODS_srtx.close();
        dm.ADODS_tmpsjtx.close();
        const auto d = ReminderRules::fillDaily(dm.mainADOC, kDays[i++ % kDays.size()], int(state.range(0)));
        dm.ADODS_srtx.open();
        dm.ADODS_tmpsjtx.open();
        rows += d.birthdays + d.reminders;
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void query(benchmark::State& state, Query q, const ReminderRules::QueryRange& range)
{
    TkelvraDMForm& dm = school().dm;
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        dm.ADODS_tmpsjtx.close();
        rows += ReminderRules::fillQuery(dm.mainADOC, q, range, kDays[i++ % kDays.size()], 7);
        dm.ADODS_tmpsjtx.open();
    }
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

BENCHMARK(BM_DailyReminder)->Arg(0)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryBirthdays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryMonthly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryYearly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    school(); // build or open before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
