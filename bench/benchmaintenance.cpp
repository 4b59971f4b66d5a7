// Backup, restore and compaction of the large demo school (see benchschool.h).
// Each run works on a fresh copy of the kept file; copying is not timed.
// The backup's floor is the file's bytes copied and put in place as a
// backup puts them (cp, then sync and rename); the table at the end lists
// both.
#include "benchschool.h"
#include "ratioreport.h"

#include "data/durablefile.h"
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

// cp and sync: the live file's bytes into a new file beside the target,
// synced and renamed over it.
void BM_BackupFloor(benchmark::State& state)
{
    Copy c;
    const QString target = QDir(c.dir.path()).filePath(QStringLiteral("kelv.qxb"));
    const QString part = target + QStringLiteral(".part");
    for (auto _ : state) {
        QFile::remove(part);
        if (!QFile::copy(c.live, part))
            throw DbError(QStringLiteral("cannot copy %1").arg(c.live));
        DurableFile::replace(part, target);
    }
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

void registerAll(RatioReporter& report)
{
    using Fn = void (*)(benchmark::State&);
    const auto add = [&](const std::string& step, Fn app, Fn floor, int iterations) {
        report.addStep(step, floor ? std::string() : std::string("-"), "");
        benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond)->Iterations(iterations);
        if (floor)
            benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    };
    add("backup", BM_Backup, BM_BackupFloor, 3);
    add("restore", BM_Restore, nullptr, 3);
    add("integrity-check", BM_IntegrityCheck, nullptr, 2);
    add("quick-check", BM_QuickCheck, nullptr, 2);
    add("compact", BM_Compact, nullptr, 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchSchool::path(); // build before any timing
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
