/*
 * Supplies one demo school file per student count, reusing it between runs. The path lookup opens
 * the kept file, checks its schema and student count, and falls through to a full build when
 * either check fails; opening and copying both go through that lookup, so either can trigger a
 * build. The student count and folder are read from the environment at each call, and the same key
 * and password serve the build, later opens and the program settings.
 */
#include "benchschool.h"

#include "demodata.h"

#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <random>

#ifndef KELV_BENCH_DEFAULT_DIR
#define KELV_BENCH_DEFAULT_DIR "."
#endif

namespace BenchSchool {

namespace {

// Bump when the generator changes, so a kept file is rebuilt.
constexpr int kGeneratorVersion = 4;

int countFromEnv()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELV_BENCH_STUDENTS", &ok);
    // Unset, non-numeric, zero and negative values all fall back to 20000.
    return ok && n > 0 ? n : 20000;
}

QString benchDir()
{
    QString dir = qEnvironmentVariable("KELV_BENCH_DIR");
    if (dir.isEmpty())
        dir = QString::fromUtf8(KELV_BENCH_DEFAULT_DIR);
    return dir;
}

QString keptPath(int students)
{
    const QString dir = benchDir();
    QDir().mkpath(dir);
    // Count and generator version are both in the name, so 20000 students at version 4 give
    // bench_school_20000_v4.qxd, and schools of different sizes are kept side by side.
    return QDir(dir).filePath(QStringLiteral("bench_school_%1_v%2.qxd").arg(students).arg(kGeneratorVersion));
}

bool usable(Database& db, int students)
{
    try {
        Schema::verify(db);
        // A schema that verifies is not enough: the rows must match the count asked for, and a
        // DbError from either check means rebuild.
        return db.scalar(QStringLiteral("select count(*) from [学员基本信息]")).toLongLong() == students;
    } catch (const DbError&) {
        return false;
    }
}

// Built under a temporary name and renamed at the end, so an interrupted
// build is never taken for a finished one.
void build(const QString& path, int students)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    std::fprintf(stderr, "building %d students into %s\n", students, qPrintable(path));
    QElapsedTimer t;
    t.start();
    {
        Database db;
        db.create(part, key());
        Schema::create(db, password());
        DemoOptions o;
        o.students = students;
        // Fixed seed and date, so that a rebuild does not depend on the day it runs.
        o.seed = 1;
        o.today = QDate(2025, 6, 30);
        fillDemoData(db, o, [](int p) {
            std::fprintf(stderr, "\r%d%%", p);
            std::fflush(stderr);
        });
        db.close();
    }
    std::fprintf(stderr, "\nbuilt in %.1f s\n", t.elapsed() / 1000.0);
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw DbError(QStringLiteral("cannot rename %1").arg(part));
}

} // namespace

QString key() { return QStringLiteral("bench-key"); }

int studentCount() { return countFromEnv(); }

QString path()
{
    const int students = studentCount();
    const QString file = keptPath(students);
    if (QFile::exists(file)) {
        // Scoped to this block, so the connection is gone before build() replaces the file.
        Database db;
        try {
            db.open(file, key());
            if (usable(db, students)) {
                // As the program does at start: a file kept from before an
                // index was added gains it once.
                Schema::addMissingIndexes(db);
                return file;
            }
        } catch (const DbError&) {
        }
    }
    build(file, students);
    return file;
}

void open(Database& db) { db.open(path(), key()); }

QString password() { return QStringLiteral("0472"); }

QString workDir() { return QDir(benchDir()).filePath(QStringLiteral("bench_copies")); }

void copyTo(const QString& to)
{
    const QString from = path();
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    // SQLite could take a leftover journal for the new copy's own and roll it back into it.
    QFile::remove(to + QStringLiteral("-journal"));
    if (!QFile::copy(from, to))
        throw DbError(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

const std::vector<QString>& lookups()
{
    static const std::vector<QString> numbers = [] {
        std::vector<QString> v;
        std::mt19937 gen(7);
        // Numbers fall in 1 to studentCount() and may repeat; the list is fixed at the first call.
        for (int i = 0; i < 4096; ++i)
            v.push_back(demoStudentNumber(int(gen() % quint32(studentCount())) + 1));
        return v;
    }();
    return numbers;
}

// The key includes its colon, as what follows it is parsed: "VmRSS:  204800 kB" gives 204800 /
// 1024 = 200. A missing file or key gives 0.
double memoryMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

InstallSettings programSettings(const QString& dir)
{
    InstallSettings s;
    s.exeDir = dir;
    s.dataDir = QDir(dir).filePath(QStringLiteral("program"));
    s.key = key();
    s.initialPassword = password();
    s.iniPath = QDir(dir).filePath(QStringLiteral("kelv.INI"));
    return s;
}

} // namespace BenchSchool
