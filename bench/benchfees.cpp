// The fee screens on the demo school (bench/benchschool.h): the arrears
// rebuild for today, this month and all time, a whole query of the payment
// records screen (its list, paged and whole, the rebuild, the arrears list),
// the batch
// payment of 500 students in two courses and the batch check-in list of a
// course of about 500 students. The program works on a copy of the kept
// school; the floors (barefloor.h) run the same statements bare on a second
// copy, and the table at the end lists both.
#include "barefloor.h"
#include "benchschool.h"
#include "ratioreport.h"

#include "rules/attendance/batchcheckin.h"
#include "data/kelvradm.h"
#include "rules/fees/arrears.h"
#include "rules/fees/batchpayment.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The day the demo school has reached.
const QDate kToday(2025, 6, 30);

// The rules reach the data module through its global, as in the program.
struct School {
    TkelvraDMForm dm;
    School()
    {
        kelvraDMForm = &dm;
        const QString copy = QDir(BenchSchool::workDir()).filePath(QStringLiteral("fees/kelv.qxd"));
        BenchSchool::copyTo(copy);
        dm.mainADOC.open(copy, BenchSchool::key());
    }
};

School& school()
{
    static School s;
    return s;
}

BareFloor* bare = nullptr;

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

std::vector<QByteArray> periodValues(int which)
{
    const Arrears::Period p = period(which);
    const QString f = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return {p.from.toString(f).toUtf8(), p.to.toString(f).toUtf8()};
}

// The rebuild's two statements in one transaction; a long period summed
// along the number index, as the rule does.
void arrearsFloor(const std::vector<QByteArray>& period, bool longPeriod)
{
    static const char* const inserts[] = {
        "insert into [学员欠费记录] ([学员编号],[学员姓名],[移动电话],[固定电话],[应付金额],[实付金额],[优惠金额],"
        "[欠款金额]) select s.[学员编号],s.[学员姓名],s.[移动电话],s.[固定电话],"
        "coalesce(p.yf,0),coalesce(p.ss,0),coalesce(p.yh,0),coalesce(p.qf,0) "
        "from [学员基本信息] s left join (select [学员编号] as bh,sum([应付金额]) as yf,sum([实收金额]) as ss,"
        "sum([优惠金额]) as yh,sum([欠费金额]) as qf from [学员交费记录] where [交费日期]>=?1 and [交费日期]<=?2 "
        "group by [学员编号]) p on p.bh=s.[学员编号] order by s.[学员编号]",
        "insert into [学员欠费记录] ([学员编号],[学员姓名],[移动电话],[固定电话],[应付金额],[实付金额],[优惠金额],"
        "[欠款金额]) select s.[学员编号],s.[学员姓名],s.[移动电话],s.[固定电话],"
        "coalesce(p.yf,0),coalesce(p.ss,0),coalesce(p.yh,0),coalesce(p.qf,0) "
        "from [学员基本信息] s left join (select [学员编号] as bh,sum([应付金额]) as yf,sum([实收金额]) as ss,"
        "sum([优惠金额]) as yh,sum([欠费金额]) as qf from [学员交费记录] where +[交费日期]>=?1 and +[交费日期]<=?2 "
        "group by [学员编号]) p on p.bh=s.[学员编号] order by s.[学员编号]",
    };
    bare->run("BEGIN IMMEDIATE");
    bare->run("delete from [学员欠费记录]");
    bare->run(inserts[longPeriod], period);
    bare->run("COMMIT");
}

bool isLong(int which)
{
    const Arrears::Period p = period(which);
    return p.from.daysTo(p.to) > Arrears::kShortPeriodDays;
}

void BM_ArrearsRebuildFloor(benchmark::State& state)
{
    const auto p = periodValues(int(state.range(0)));
    const bool longPeriod = isLong(int(state.range(0)));
    for (auto _ : state)
        arrearsFloor(p, longPeriod);
}

// The records of the period (of numbers containing the text), the rebuild
// and the students with a balance, read whole.
void BM_PaymentRecordsQueryFloor(benchmark::State& state)
{
    const auto p = periodValues(int(state.range(0)));
    const bool typed = state.range(1) != 0;
    const bool longPeriod = isLong(int(state.range(0)));
    int records = 0, owing = 0;
    for (auto _ : state) {
        records = typed ? bare->rows("select * from [学员交费记录] where [交费日期]>=?1 and [交费日期]<=?2 "
                                     "and [学员编号] like '%01%' order by [交费日期] DESC",
                                     p)
                        : bare->rows("select * from [学员交费记录] where [交费日期]>=?1 and [交费日期]<=?2 "
                                     "order by [交费日期] DESC",
                                     p);
        arrearsFloor(p, longPeriod);
        owing = typed ? bare->rows("select * from [学员欠费记录] where [欠款金额]<>0 and [学员编号] like '%01%' "
                                   "order by [学员编号]")
                      : bare->rows("select * from [学员欠费记录] where [欠款金额]<>0 order by [学员编号]");
    }
    state.counters["records"] = benchmark::Counter(double(records));
    state.counters["owing"] = benchmark::Counter(double(owing));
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

void registerAll(RatioReporter& report)
{
    using Fn = void (*)(benchmark::State&);
    const auto add = [&](const std::string& step, Fn app, Fn floor, std::vector<int64_t> args,
                         const std::string& aim = {}) {
        report.addStep(step, floor ? std::string() : std::string("-"), aim);
        auto* a = benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond);
        if (!args.empty())
            a->Args(args);
        if (floor) {
            auto* f = benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
            if (!args.empty())
                f->Args(args);
        }
    };
    add("batch-payment", BM_BatchPayment, nullptr, {});
    add("batch-checkin-list", BM_BatchCheckinList, nullptr, {});
    static const char* const periods[] = {"today", "month", "all"};
    for (int p = 0; p < 3; ++p)
        add(std::string("arrears-") + periods[p], BM_ArrearsRebuild, BM_ArrearsRebuildFloor, {p},
            p == 2 ? (BenchSchool::studentCount() > 20000 ? "<500ms" : "<100ms") : "");
    for (int p = 0; p < 3; ++p)
        for (int typed = 0; typed < 2; ++typed) {
            const std::string step = std::string("records-") + periods[p] + (typed ? "-number" : "");
            add(step, BM_PaymentRecordsQuery, BM_PaymentRecordsQueryFloor, {p, typed, 1}, p == 2 ? "<100ms" : "");
            // The same query with its records read whole, beside the same floor.
            report.addStep(step + "-whole", step, "");
            benchmark::RegisterBenchmark((step + "-whole/app").c_str(), BM_PaymentRecordsQuery)
                ->Args({p, typed, 0})
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    school(); // build or open before any timing
    auto floor = BareFloor::onCopy(QStringLiteral("fees-floor"));
    bare = floor.get();
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    bare = nullptr;
    return 0;
}
