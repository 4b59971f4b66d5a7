// What the student panel reads when a number is entered, and the student
// picker, on a large demo school (benchschool.h).
#include "benchschool.h"
#include "demodata.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/kelvradm.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct School {
    TkelvraDMForm dm;
    int students = 0;
    std::vector<QString> lookups;   // numbers in a scattered order
    qint64 checkins = 0;

    School()
    {
        students = BenchSchool::studentCount();
        BenchSchool::open(dm.mainADOC);
        checkins = dm.mainADOC.scalar(QStringLiteral("select count(*) from [学员上课登记]")).toLongLong();
        std::mt19937 gen(7);
        for (int i = 0; i < 4096; ++i)
            lookups.push_back(demoStudentNumber(int(gen() % quint32(students)) + 1));
    }
    Database& db() { return dm.mainADOC; }
};

School& school()
{
    static School s;
    return s;
}

const QString kMoney = QStringLiteral(
    "select sum([应付金额]-[优惠金额]),sum([实收金额]),sum([欠费金额]) from [学员交费记录] where [学员编号]=:xybh");
const QString kCount = QStringLiteral("select count([课程编号]) from [学员上课登记] where [学员编号]=:xybh");
const QString kStudy = QStringLiteral("select * from [学员学习情况] where [学员编号]=:xybh");
const QString kXybh = QStringLiteral("xybh");

// One per-student read as a screen makes it: the dataset opened with the number.
void runQuery(benchmark::State& state, Dataset& ds)
{
    School& s = school();
    size_t i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        ds.reopen({{kXybh, s.lookups[i++ % s.lookups.size()]}});
        rows += ds.recordCount();
        benchmark::DoNotOptimize(ds.value(0));
    }
    ds.close();
    state.counters["rows/lookup"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void runChange(benchmark::State& state, const QString& sql)
{
    School& s = school();
    s.dm.ADOQ_change.setSql(sql);
    runQuery(state, s.dm.ADOQ_change);
}

void BM_Student(benchmark::State& st) { runQuery(st, school().dm.ADOQ_xybhxx); }
void BM_MoneySums(benchmark::State& st) { runChange(st, kMoney); }
void BM_CheckinCount(benchmark::State& st) { runChange(st, kCount); }
void BM_Courses(benchmark::State& st) { runQuery(st, school().dm.ADOQ_xykcW); }
void BM_CheckinHistory(benchmark::State& st) { runQuery(st, school().dm.ADOQ_xyskW); }
void BM_Payments(benchmark::State& st) { runQuery(st, school().dm.ADOQ_xyjfW); }
void BM_Reminders(benchmark::State& st) { runQuery(st, school().dm.ADOQ_sjtxW); }
void BM_Leave(benchmark::State& st) { runQuery(st, school().dm.ADOQ_xyqjW); }
void BM_StudyRecord(benchmark::State& st) { runChange(st, kStudy); }

// The history grid is a scratch table rewritten from the student's check-ins.
void refillHistory(TkelvraDMForm& dm)
{
    Dataset& scratch = dm.ADODS_tmpskdj;
    dm.mainADOC.transaction([&] {
        scratch.close();
        scratch.open();
        for (scratch.first(); !scratch.isEmpty();)
            scratch.deleteCurrent();
        int n = 0;
        for (dm.ADOQ_xyskW.first(); !dm.ADOQ_xyskW.eof(); dm.ADOQ_xyskW.next()) {
            scratch.append();
            scratch.setValue(0, ++n);
            scratch.setValue(1, dm.ADOQ_xyskW.value(0));
            scratch.setValue(2, dm.ADOQ_xyskW.value(1));
            scratch.post();
        }
        scratch.first();
    });
}

// Everything the panel reads on Enter; with refill, the history scratch
// table is rewritten as well.
void panel(benchmark::State& state, bool refill)
{
    School& s = school();
    TkelvraDMForm& dm = s.dm;
    size_t i = 0;
    for (auto _ : state) {
        const Params p{{kXybh, s.lookups[i++ % s.lookups.size()]}};
        dm.ADOQ_xybhxx.reopen(p);
        dm.ADOQ_change.setSql(kMoney);
        dm.ADOQ_change.reopen(p);
        benchmark::DoNotOptimize(dm.ADOQ_change.value(2));
        dm.ADOQ_change.setSql(kCount);
        dm.ADOQ_change.reopen(p);
        dm.ADOQ_xykcW.reopen(p);
        dm.ADOQ_xyskW.reopen(p);
        if (refill)
            refillHistory(dm);
        dm.ADOQ_xyjfW.reopen(p);
        dm.ADOQ_sjtxW.reopen(p);
        dm.ADOQ_xyqjW.reopen(p);
        dm.ADOQ_change.setSql(kStudy);
        dm.ADOQ_change.reopen(p);
    }
    state.counters["checkins"] = benchmark::Counter(double(s.checkins));
}

void BM_PanelReads(benchmark::State& st) { panel(st, false); }
void BM_PanelEnter(benchmark::State& st) { panel(st, true); }

// The picker's list of active students, opened whole.
void BM_PickerOpen(benchmark::State& state)
{
    Dataset& ds = school().dm.ADODS_cxxy;
    for (auto _ : state) {
        ds.close();
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["rows"] = benchmark::Counter(double(ds.recordCount()));
    ds.close();
}

// Typing into the picker's search box: number or name contains the text.
void BM_PickerFilter(benchmark::State& state)
{
    Dataset& ds = school().dm.ADODS_cxxy;
    ds.close();
    ds.setFiltered(false);
    ds.open();
    const QStringList texts = {QStringLiteral("12"), QStringLiteral("王"), QStringLiteral("0015"),
                               QStringLiteral("欣"), QStringLiteral("9")};
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QString t = texts[i++ % texts.size()];
        ds.setFiltered(false);
        ds.setFilter(QStringLiteral("[学员编号] like '*%1*' or [学员姓名] like '*%1*'").arg(t));
        ds.setFiltered(true);
        rows += ds.recordCount();
    }
    state.counters["rows/filter"] = benchmark::Counter(double(rows) / double(state.iterations()));
    ds.setFiltered(false);
    ds.close();
}

BENCHMARK(BM_Student)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoneySums)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckinCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Courses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckinHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Payments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reminders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Leave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudyRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelEnter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PickerFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    school();   // build or open before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
