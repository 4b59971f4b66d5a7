// The fee screens on the demo school (bench/benchschool.h): the arrears
// rebuild for today, this month and all time, a whole query of the payment
// records screen (its list, the rebuild, the arrears list), the batch
// payment of 500 students in two courses and the batch check-in list of a
// course of about 500 students.
#include "barefloor.h"
#include "benchschool.h"

#include "rules/attendance/batchcheckin.h"
#include "data/kelvradm.h"
#include "rules/fees/arrears.h"
#include "rules/fees/batchpayment.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// The day the demo school has reached.
const QDate kToday(2025, 6, 30);

// The rules reach the data module through its global, as in the program.
struct School {
    TkelvraDMForm dm;
    School()
    {
        kelvraDMForm = &dm;
        BenchSchool::open(dm.mainADOC);
    }
};

School& school()
{
    static School s;
    return s;
}

Arrears::Period period(int which)
{
    switch (which) {
    case 0: return Arrears::day(kToday);
    case 1: return Arrears::monthToDate(kToday);
    default: return Arrears::between(QDate(1990, 1, 1), kToday);
    }
}

void BM_ArrearsRebuild(benchmark::State& state)
{
    School& s = school();
    const Arrears::Period p = period(int(state.range(0)));
    for (auto _ : state)
        Arrears::rebuild(p);
    state.counters["owing"] = benchmark::Counter(double(
        s.dm.mainADOC.scalar(QStringLiteral("select count(*) from [学员欠费记录] where [欠款金额]<>0")).toLongLong()));
}

// 查询 as the screen runs it: the period's records (filtered in the engine
// when a number is typed), the rebuild, the students with a balance.
void BM_PaymentRecordsQuery(benchmark::State& state)
{
    School& s = school();
    const Arrears::Period p = period(int(state.range(0)));
    const QString typed = state.range(1) ? QStringLiteral("01") : QString();
    Dataset& records = s.dm.ADOQ_xyjfjl;
    Dataset& arrears = s.dm.ADODS_xyqfjl;
    // Arg paged 1: the records a page at a time, as the program reads them;
    // 0: whole, as it did.
    records.close();
    records.setPageSize(state.range(2) ? TkelvraDMForm::kListPageRows : 0);
    records.setFilterInEngine(true);
    arrears.setFilterInEngine(true);
    for (auto _ : state) {
        records.close();
        records.setFilter(Arrears::recordsFilter(typed));
        records.setFiltered(!records.filterText().isEmpty());
        records.reopen(p.params());
        Arrears::rebuild(p);
        arrears.close();
        arrears.setFilter(Arrears::arrearsFilter(typed));
        arrears.setFiltered(true);
        arrears.open();
    }
    state.counters["records"] = benchmark::Counter(double(records.recordCount()));
    state.counters["owing"] = benchmark::Counter(double(arrears.recordCount()));
    state.counters["records_held"] = benchmark::Counter(double(records.heldRows()));
    state.counters["peak_MB"] = BenchSchool::memoryMb("VmHWM:");
    records.close();
    arrears.close();
    records.setPageSize(TkelvraDMForm::kListPageRows);
}

// The floor of the query's records list: the period's payments stepped
// bare, on a copy of the school.
void BM_PaymentRecordsFloor(benchmark::State& state)
{
    static const QString path = [] {
        const QString p = BenchSchool::workDir() + QStringLiteral("/floor_fees.qxd");
        BenchSchool::copyTo(p);
        return p;
    }();
    BareFloor bare(path, BenchSchool::key());
    const Arrears::Period p = period(int(state.range(0)));
    const QString from = p.from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString to = p.to.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    int rows = 0;
    for (auto _ : state)
        rows = bare.paymentPeriod(from, to);
    state.counters["records"] = benchmark::Counter(double(rows));
    benchmark::DoNotOptimize(bare.sink());
}

// Batch payment of 500 students in two courses; each run is rolled back so
// the kept school stays as it was.
struct RolledBack {};

void BM_BatchPayment(benchmark::State& state)
{
    School& s = school();
    QList<BatchPayment::Student> students;
    Dataset& q = s.dm.ADOQ_change;
    q.openSql(QStringLiteral("select [学员编号],[学员姓名] from [学员基本信息] where [学员状态]='正常' "
                             "order by [学员编号] limit 500"));
    for (q.first(); !q.eof(); q.next())
        students.append({q.asString(QStringLiteral("学员编号")), q.asString(QStringLiteral("学员姓名"))});
    Enrolment::fillPickList();
    Dataset& pick = s.dm.ADODS_xzkc;
    for (int i = 0; i < 2; ++i) {
        pick.setCurrentRow(i);
        Enrolment::toggleCurrent(pick);
    }
    const Enrolment::Tally tally = Enrolment::tally(pick);
    const QList<Enrolment::Course> courses = Enrolment::ticked(pick);
    for (auto _ : state) {
        try {
            s.dm.mainADOC.transaction([&] {
                BatchPayment::pay(students, courses, tally.total, Money::fromYuan(100), tally.total,
                                  QStringLiteral("批量"), QStringLiteral("超级用户"));
                throw RolledBack{};
            });
        } catch (const RolledBack&) {
        }
    }
    state.counters["students"] = benchmark::Counter(double(students.size()));
    state.counters["courses"] = benchmark::Counter(double(courses.size()));
    pick.close();
}

// The batch check-in list of a class of 500: a counted course with a
// window around today, 500 active students enrolled, made inside a
// transaction that is rolled back afterwards.
void BM_BatchCheckinList(benchmark::State& state)
{
    School& s = school();
    Database& db = s.dm.mainADOC;
    try {
        db.transaction([&] {
            db.exec(QStringLiteral("insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],"
                                   "[课时],[课程状态],[其它说明],[选中课程]) values ('K900','合唱',:a,:b,20,50000,40,"
                                   "'正常','',0)"),
                    {{QStringLiteral("a"), kToday.addMonths(-1)}, {QStringLiteral("b"), kToday.addMonths(2)}});
            db.exec(QStringLiteral("insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],"
                                   "[课时],[开课时间],[结束时间],[有效次数],[备注]) select [学员编号],[学员姓名],'K900',"
                                   "'合唱',:a,50000,40,:a,:b,(abs(random()) % 20),'' from [学员基本信息] "
                                   "where [学员状态]='正常' order by [学员编号] limit 500"),
                    {{QStringLiteral("a"), kToday.addMonths(-1)}, {QStringLiteral("b"), kToday.addMonths(2)}});
            for (auto _ : state)
                BatchCheckin::listClass(QStringLiteral("合唱"), kToday);
            state.counters["listed"] = benchmark::Counter(double(s.dm.ADODS_tmppldj.recordCount()));
            throw RolledBack{};
        });
    } catch (const RolledBack&) {
    }
    s.dm.ADODS_tmppldj.close();
}

BENCHMARK(BM_BatchPayment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchCheckinList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrearsRebuild)->ArgName("today/month/all")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentRecordsQuery)
    ->ArgNames({"today/month/all", "number", "paged"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentRecordsFloor)->ArgName("today/month/all")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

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
