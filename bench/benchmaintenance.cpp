// Backup, restore and compaction of the large demo school (see benchschool.h).
// Each run works on a fresh copy of the kept file; copying is not timed.
// The backup's floor is the file's bytes copied and put in place as a
// backup puts them (cp, then sync and rename). The backup is timed as the
// desk waits for it (the check of every page in the background) and with
// that check at once. The floors of restore and compaction are the same
// work done bare through the engine's C interface: the copy, the engine's
// check of every page, the rename (and for compaction sqlcipher_export
// before). The table at the end lists both.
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
#include <sqlcipher/sqlite3.h>

#include <stdexcept>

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

// Arg 1: as the backup screen runs it, the check of every page handed to
// the background check; 0: that check at once.
void BM_Backup(benchmark::State& state)
{
    Copy c;
    const QString target = QDir(c.dir.path()).filePath(QStringLiteral("kelv.qxb"));
    FileCheck* background = state.range(0) ? &c.dm.fileCheck : nullptr;
    for (auto _ : state) {
        Maintenance::backup(c.dm.mainADOC, target, BenchSchool::key(), background);
        // The engine's check runs in one step that cannot be cut short: the
        // next backup would wait for it. A clerk's next backup comes later.
        state.PauseTiming();
        c.dm.fileCheck.wait();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}

// The engine's C interface, bare: a connection with the key.
class Bare {
public:
    explicit Bare(const QString& path)
    {
        const QByteArray p = path.toUtf8();
        if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        const QByteArray k = BenchSchool::key().toUtf8();
        sqlite3_key(m_db, k.constData(), int(k.size()));
    }
    ~Bare() { sqlite3_close(m_db); }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    // Steps sql to its end; the first column of the last row as text.
    QByteArray run(const QByteArray& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            fail(sql.constData());
        QByteArray last;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            last = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            fail(sql.constData());
        return last;
    }
    void quickCheck()
    {
        if (run("pragma quick_check") != "ok")
            throw std::runtime_error("quick_check");
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(m_db));
    }
    sqlite3* m_db = nullptr;
};

// A chosen file copied into the data folder, checked there and renamed over
// the live file.
void BM_RestoreFloor(benchmark::State& state)
{
    Copy c;
    c.dm.mainADOC.close();
    const QString backup = QDir(c.dir.path()).filePath(QStringLiteral("kelv.qxb"));
    const QString staged = c.live + QStringLiteral(".restore");
    if (!QFile::copy(c.live, backup))
        throw DbError(QStringLiteral("cannot copy %1").arg(c.live));
    for (auto _ : state) {
        QFile::remove(staged);
        if (!QFile::copy(backup, staged))
            throw DbError(QStringLiteral("cannot copy %1").arg(backup));
        Bare(staged).quickCheck();
        DurableFile::replace(staged, c.live);
    }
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

// sqlcipher_export of the live file into a new one, its check, the rename.
void BM_CompactFloor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Copy c;
            c.dm.mainADOC.exec(QStringLiteral("delete from [学员上课登记] where [编号] % 2 = 0"));
            c.dm.mainADOC.close();
            const QString copy = Maintenance::compactFile(c.live);
            QFile::remove(copy);
            QFile(copy).open(QIODevice::WriteOnly); // an empty file, as the program starts it
            state.ResumeTiming();
            {
                Bare live(c.live);
                live.run("attach database '" + copy.toUtf8() + "' as kelv1 key '" + BenchSchool::key().toUtf8() + "'");
                live.run("select sqlcipher_export('kelv1')");
                live.run("detach database kelv1");
            }
            Bare(copy).quickCheck();
            DurableFile::replace(copy, c.live);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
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
    report.addStep("backup", {}, "<=2x");
    benchmark::RegisterBenchmark("backup/app", BM_Backup)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("backup/floor", BM_BackupFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
    report.addStep("backup-checked-at-once", "backup", "");
    benchmark::RegisterBenchmark("backup-checked-at-once/app", BM_Backup)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    add("restore", BM_Restore, BM_RestoreFloor, 3);
    add("integrity-check", BM_IntegrityCheck, nullptr, 2);
    add("quick-check", BM_QuickCheck, nullptr, 2);
    add("compact", BM_Compact, BM_CompactFloor, 3);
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
