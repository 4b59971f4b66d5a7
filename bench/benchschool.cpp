#include "benchschool.h"

#include "demodata.h"
#include "data/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#ifndef KELV_BENCH_DEFAULT_DIR
#define KELV_BENCH_DEFAULT_DIR "."
#endif

namespace BenchSchool {

namespace {

const QString kKey = QStringLiteral("bench-key");
// As the lookup benchmark has it: bumped when the generator changes.
constexpr int kGeneratorVersion = 2;

QString keptPath(int n)
{
    QString dir = qEnvironmentVariable("KELV_BENCH_DIR");
    if (dir.isEmpty())
        dir = QString::fromUtf8(KELV_BENCH_DEFAULT_DIR);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("bench_school_%1_v%2.qxd").arg(n).arg(kGeneratorVersion));
}

bool usable(Database& db, int n)
{
    try {
        Schema::verify(db);
        return db.scalar(QStringLiteral("select count(*) from [学员基本信息]")).toLongLong() == n;
    } catch (const DbError&) {
        return false;
    }
}

// Built under a temporary name and renamed at the end, so an interrupted
// build is never taken for a finished one.
void build(const QString& path, int n)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    std::fprintf(stderr, "building %d students into %s\n", n, qPrintable(path));
    QElapsedTimer t;
    t.start();
    {
        Database db;
        db.create(part, kKey);
        Schema::create(db, QStringLiteral("0472"));
        DemoOptions o;
        o.students = n;
        o.seed = 1;
        o.today = today();
        fillDemoData(db, o, [](int p) {
            std::fprintf(stderr, "\r%d%%", p);
            std::fflush(stderr);
        });
        db.close();
    }
    std::fprintf(stderr, "\nbuilt in %.1f s\n", t.elapsed() / 1000.0);
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw DbError(QStringLiteral("cannot rename %1").arg(part));
}

} // namespace

int students()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELV_BENCH_STUDENTS", &ok);
    return ok && n > 0 ? n : 20000;
}

void open(Database& db)
{
    const int n = students();
    const QString path = keptPath(n);
    if (QFile::exists(path)) {
        try {
            db.open(path, kKey);
            if (usable(db, n))
                return;
        } catch (const DbError&) {
        }
        db.close();
    }
    build(path, n);
    db.open(path, kKey);
}

} // namespace BenchSchool
