// Backup, restore and compaction of the large demo school (see benchschool.h).
// Each run works on a fresh copy of the kept file; copying is not timed.
#include "benchschool.h"

#include "data/kelvradm.h"
#include "data/maintenance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Copy {
    QTemporaryDir dir;
    QString live;
    TkelvraDMForm dm;
    Copy()
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        live = QDir(dir.path()).filePath(QStringLiteral("data/kelv.qxd"));
        if (!QFile::copy(BenchSchool::path(), live))
            throw DbError(QStringLiteral("cannot copy the kept school"));
        dm.mainADOC.open(live, BenchSchool::key());
    }
};

void BM_Backup(benchmark::State& state)
{
    Copy c;
    const QString target = QDir(c.dir.path()).filePath(QStringLiteral("kelv.qxb"));
    for (auto _ : state)
        Maintenance::backup(c.dm.mainADOC, target, BenchSchool::key());
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}

void BM_Restore(benchmark::State& state)
{
    Copy c;
    const QString backup = QDir(c.dir.path()).filePath(QStringLiteral("kelv.qxb"));
    Maintenance::backup(c.dm.mainADOC, backup, BenchSchool::key());
    for (auto _ : state) {
        Maintenance::RestoreCandidate candidate(c.dm.mainADOC, backup, BenchSchool::key());
        candidate.commit(c.dm, BenchSchool::key());
    }
}

// The engine's two checks of a whole file, for choosing between them.
void runPragma(benchmark::State& state, const QString& pragma)
{
    Copy c;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.dm.mainADOC.scalar(pragma));
}
void BM_IntegrityCheck(benchmark::State& st) { runPragma(st, QStringLiteral("pragma integrity_check")); }
void BM_QuickCheck(benchmark::State& st) { runPragma(st, QStringLiteral("pragma quick_check")); }

void BM_Compact(benchmark::State& state)
{
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Copy c;
            // Half the check-ins gone, as after a school year's clean-up by hand.
            c.dm.mainADOC.exec(QStringLiteral("delete from [学员上课登记] where [编号] % 2 = 0"));
            before = double(QFileInfo(c.live).size());
            state.ResumeTiming();
            Maintenance::compact(c.dm, BenchSchool::key());
            state.PauseTiming();
            after = double(QFileInfo(c.live).size());
        }
        state.ResumeTiming();
    }
    state.counters["MB before"] = before / 1e6;
    state.counters["MB after"] = after / 1e6;
}

BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchSchool::path();   // build before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
