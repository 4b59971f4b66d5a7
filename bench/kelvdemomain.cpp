// kelv-demo: writes a new database file filled with a demo school.
#include "demodata.h"

#include "data/database.h"
#include "data/datafolder.h"
#include "data/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// An unset variable and one set to nothing both give the fallback, since both read as an empty
// string.
QString fromEnv(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

} // namespace

// Exit codes: 2 for an option value that can't be used, 1 when the folder, lock, file or database
// fails, 0 once the school is written and counted.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelv-demo"));
    // Results go to stdout, progress and errors to stderr, so redirecting the row counts to a file
    // keeps them free of percentages.
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("写入一个新的演示数据库（kelv.qxd）。"));
    parser.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("data-dir"), QStringLiteral("数据文件夹（默认：程序旁的 data）"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption forceOpt(QStringLiteral("force"), QStringLiteral("覆盖已有的数据库文件"));
    const QCommandLineOption studentsOpt(QStringLiteral("students"), QStringLiteral("学员人数（默认 60）"),
                                         QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("随机种子（默认 1）"), QStringLiteral("S"),
                                     QStringLiteral("1"));
    const QCommandLineOption checkinsOpt(QStringLiteral("checkins"),
                                         QStringLiteral("平均每个学员的上课登记次数（默认 100）"), QStringLiteral("N"),
                                         QStringLiteral("100"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("数据库密码（默认：KELV_DB_KEY）"),
                                    QStringLiteral("KEY"));
    const QCommandLineOption pwOpt(QStringLiteral("initial-password"),
                                   QStringLiteral("超级用户和演示操作员的密码（默认：KELV_INITIAL_PASSWORD）"),
                                   QStringLiteral("P"));
    const QCommandLineOption todayOpt(QStringLiteral("today"), QStringLiteral("演示数据的“今天”（yyyy-MM-dd，默认今天）"),
                                      QStringLiteral("yyyy-MM-dd"));
    parser.addOptions({dirOpt, forceOpt, studentsOpt, seedOpt, checkinsOpt, keyOpt, pwOpt, todayOpt});
    // Ends the program itself after --help or on an unknown option, so nothing below has touched
    // the disk by then.
    parser.process(app);

    bool ok = true;
    DemoOptions o;
    // toInt returns 0 for text such as "abc", so only ok tells a bad value from a real 0, which is
    // accepted and means no students.
    o.students = parser.value(studentsOpt).toInt(&ok);
    if (!ok || o.students < 0) {
        err << "--students 需要一个非负整数\n";
        return 2;
    }
    // toUInt already refuses "-1" through ok, so no separate sign check is needed here.
    o.seed = parser.value(seedOpt).toUInt(&ok);
    if (!ok) {
        err << "--seed 需要一个非负整数\n";
        return 2;
    }
    o.checkinsPerStudent = parser.value(checkinsOpt).toInt(&ok);
    if (!ok || o.checkinsPerStudent < 0) {
        err << "--checkins 需要一个非负整数\n";
        return 2;
    }
    // Settled here so that the date printed later and the one the generator uses are the same. A
    // date that doesn't exist, such as 2023-02-30, parses as invalid and is refused below.
    o.today = QDate::currentDate();
    if (parser.isSet(todayOpt)) {
        o.today = QDate::fromString(parser.value(todayOpt), QStringLiteral("yyyy-MM-dd"));
        if (!o.today.isValid()) {
            err << "--today 需要 yyyy-MM-dd 形式的日期\n";
            return 2;
        }
    }
    // The command line wins over the environment, and the environment over the built-in value.
    const QString key = parser.isSet(keyOpt) ? parser.value(keyOpt)
                                             : fromEnv("KELV_DB_KEY", QStringLiteral("pb35nd94sgke"));
    const QString password = parser.isSet(pwOpt) ? parser.value(pwOpt)
                                                 : fromEnv("KELV_INITIAL_PASSWORD", QStringLiteral("0472"));
    o.operatorPassword = password;

    const QString dir = parser.isSet(dirOpt)
                            ? parser.value(dirOpt)
                            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    // Comes before the lock because both the lock and the database use a path inside this folder.
    if (!DataFolder::makePrivate(dir)) {
        err << "无法创建文件夹 " << dir << "\n";
        return 1;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("kelv.qxd"));
    // Not while the desk program (or another generator) works on the file.
    FolderLock lock;
    // The lock object is declared outside the try so that it lives until main returns, covering
    // the removal of the old file, the build and the clean-up after a failure.
    try {
        lock.take(path);
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
    // Checked only once the lock is held, so another holder of the lock can't create the file
    // between this test and the removal.
    if (QFile::exists(path)) {
        if (!parser.isSet(forceOpt)) {
            err << "数据库文件 " << path << " 已经存在；要覆盖它请加 --force\n";
            return 1;
        }
        if (!QFile::remove(path)) {
            err << "无法删除 " << path << "\n";
            return 1;
        }
        // A rollback journal left from the old database would be taken by SQLite as belonging to
        // the new file of the same name. Usually there is none, so the result is ignored.
        QFile::remove(path + QStringLiteral("-journal"));
    }

    QElapsedTimer timer;
    timer.start();
    // Stays false until create has returned, so the handlers delete only a file that this run
    // made.
    bool created = false;
    try {
        Database db;
        db.create(path, key);
        created = true;
        // Must run before fillDemoData, which expects the fresh schema.
        Schema::create(db, password);
        out << "生成 " << o.students << " 个学员，种子 " << o.seed << "，今天 "
            << o.today.toString(QStringLiteral("yyyy-MM-dd")) << " → " << path << "\n";
        // Flushed so that this line appears before the first percentage, which goes out on the
        // other stream.
        out.flush();
        fillDemoData(db, o, [&](int percent) {
            // The carriage return makes each percentage overwrite the last; the newline after the
            // call ends that line.
            err << "\r" << percent << "%";
            err.flush();
        });
        err << "\n";
        // Read before the tables are counted, so the reported time covers creating, schema and
        // filling only.
        const qint64 ms = timer.elapsed();

        out << "各数据表行数：\n";
        qint64 total = 0;
        for (const Schema::Table& t : Schema::tables()) {
            const QString name = QString::fromUtf8(t.name);
            const qint64 n = db.scalar(QStringLiteral("select count(*) from [%1]").arg(name)).toLongLong();
            total += n;
            // Empty tables are left out of the list.
            if (n)
                out << "  " << name << "\t" << n << "\n";
        }
        out << "共 " << total << " 行，用时 " << QString::number(ms / 1000.0, 'f', 1) << " 秒\n";
        // Closed inside the try so that a DbError raised here still counts as a failed run.
        db.close();
    } catch (const DbError& e) {
        err << "\n" << e.text() << "\n";
        // The db object has already been destroyed by unwinding when this runs. A half-filled file
        // left behind would make the next run without --force stop at the existence check.
        if (created)
            QFile::remove(path);
        return 1;
    } catch (const std::exception& e) {
        err << "\n" << e.what() << "\n";
        if (created)
            QFile::remove(path);
        return 1;
    }
    return 0;
}
