#include "migrate/migrate.h"
#include "migrate/serveradmin.h"

#include "data/datafolder.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "rules/admin/autobackup.h"
#include "rules/admin/cleanup.h"
#include "demodata.h"
#include "support/emptyserver.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/tempdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Migrate {
// Failures name the table and its figures.
void PrintTo(const TableFigures& f, std::ostream* os)
{
    *os << f.table.toStdString() << ": " << f.rows << " rows, digest " << f.digest.toHex().left(12).toStdString()
        << ", counter " << f.counter;
}
} // namespace Migrate

namespace {

const QString kKey = QString::fromLatin1(harness::kTestKey);

// A school in every carried table, with what a copy gets wrong most easily:
// nulls beside empty texts, an integer in a text column, quotes, money in
// cents that a float would round, and identity counters past the last row
// (its row deleted), which a new row must not reuse.
void fillSchool(Database& db, int students)
{
    DemoOptions o;
    o.students = students;
    o.checkinsPerStudent = 4;
    o.today = QDate(2026, 11, 20);
    fillDemoData(db, o);
    db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[备注信息],[学员照片]) "
            "values (1024,'O''Brien 欧',null,'',null)"_s);
    school::addPayment(db, u"1024"_s, u"O'Brien 欧"_s, Money::fromCents(123456789), Money::fromCents(1),
                       Money::fromCents(0));
    db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('1024', null)"_s);
    for (int i = 0; i < 2; ++i) {
        db.exec(u"insert into [意向学员] ([学员姓名],[联系电话],[增加日期]) values ('问询','',:d)"_s,
                {{u"d"_s, QDate(2026, 11, 19)}});
        school::addLeave(db, u"1024"_s, QDate(2026, 11, 1), QDate(2026, 11, 2), QDate(2026, 10, 30));
        db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[提醒类型],[提醒时间],[提醒内容]) "
                "values ('1024','O''Brien 欧','生日','2026-12-01','买蛋糕')"_s);
    }
    for (const char* table : {"学员课程", "学员上课登记", "学员请假", "事件提醒", "课程设置", "意向学员"}) {
        const QString t = QString::fromUtf8(table);
        db.exec(u"delete from [%1] where [编号]=(select max([编号]) from [%1])"_s.arg(t));
    }
    // More check-ins than the copy reads at a time.
    db.transaction([&] {
        for (int i = 0; i < 1200; ++i)
            db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                    "values ('1024','O''Brien 欧',:t,'K9','钢琴')"_s,
                    {{u"t"_s, QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(60 * i)}});
    });
    // Scratch rows of a desk, which a copy leaves behind.
    db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values ('男',3)"_s);
}

// Two rows in each table that has a key, the last one deleted: a school as
// small as shows every kind of row, for failing each statement in turn.
void smallSchool(Database& db)
{
    const school::Course piano{u"K1"_s, u"钢琴"_s, 10, QDate(2026, 1, 1), {}, u"正常"_s, Money::fromCents(99900)};
    school::addStudent(db, {u"0001"_s, u"张一"_s});
    school::addPayment(db, u"0001"_s, u"张一"_s, Money::fromCents(99900), Money(), Money::fromCents(50000));
    db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('0001','进步快')"_s);
    db.exec(u"insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
            "values ('王','学员管理','学员基本信息',1)"_s);
    for (int i = 0; i < 2; ++i) {
        school::addCourse(db, piano);
        school::enrol(db, u"0001"_s, u"张一"_s, piano, 10);
        school::addLeave(db, u"0001"_s, QDate(2026, 2, 1), QDate(2026, 2, 2), QDate(2026, 1, 30));
        db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                "values ('0001','张一','2026-02-03 09:00:00','K1','钢琴')"_s);
        db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[提醒类型],[提醒时间],[提醒内容]) "
                "values ('0001','张一','生日','2026-12-01','')"_s);
        db.exec(u"insert into [意向学员] ([学员姓名],[增加日期]) values ('问询',null)"_s);
    }
    for (const char* table : {"学员课程", "学员上课登记", "学员请假", "事件提醒", "课程设置", "意向学员"})
        db.exec(u"delete from [%1] where [编号]=2"_s.arg(QString::fromUtf8(table)));
}

QList<Migrate::TableFigures> allFigures(Database& db)
{
    QList<Migrate::TableFigures> all;
    for (const Schema::Table& t : Migrate::carriedTables())
        all.append(Migrate::figures(db, t));
    return all;
}

bool holdsNoTable(Database& db) { return school::count(db, u"select count(*) from sqlite_master"_s) == 0; }

struct Outcome {
    int status;
    QString out, err;
};

Outcome migrate(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = Migrate::run(QStringList{u"kelv-migrate"_s} + args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}

} // namespace

// The school comes over whole: every carried table holds the same rows with
// the same keys, byte for byte as the engine stores them, and the identity
// counters go on from where the source's stood.
TEST(Migrate, AFileCopiedIntoANewFileHoldsTheSameRowsKeysAndCounters)
{
    harness::TempDatabase source;
    fillSchool(source.db, 12);
    const auto sourceDigests = harness::tableDigests(source.db);
    const QList<Migrate::TableFigures> before = allFigures(source.db);
    source.db.close();

    const QString target = source.dir.filePath(u"copy/new.qxd"_s);
    const Outcome r = migrate({u"--from"_s, source.path, u"--to"_s, target, u"--db-key"_s, kKey});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.contains(u"迁移完成"_s)) << r.out;
    EXPECT_EQ(harness::fileMode(target), 0600);
    EXPECT_FALSE(QFile::exists(target + u".migrating"_s));
    EXPECT_FALSE(QFile::exists(FolderLock::lockPath(target)));

    Database copy;
    copy.open(target, kKey);
    EXPECT_EQ(allFigures(copy), before);
    const auto copyDigests = harness::tableDigests(copy);
    for (const Schema::Table& t : Schema::tables()) {
        SCOPED_TRACE(t.name);
        if (Schema::isWorkTable(QString::fromUtf8(t.name)))
            EXPECT_EQ(school::rowCount(copy, QString::fromUtf8(t.name)), 0);
        else
            EXPECT_EQ(copyDigests.at(t.name), sourceDigests.at(t.name));
    }
    // The school's own tables all hold rows (side tables may start empty).
    for (const Migrate::TableFigures& f : before) {
        SCOPED_TRACE(f.table);
        bool side = false;
        for (const Schema::Table& t : Schema::sideTables())
            side = side || f.table == QString::fromUtf8(t.name);
        if (side)
            continue;
        EXPECT_GT(f.rows, 0);
    }
    // A new enrolment takes the number after the deleted last one.
    source.db.open(source.path, kKey);
    const qint64 counter = Migrate::identityCounter(source.db, u"学员课程"_s);
    ASSERT_GT(counter, school::count(source.db, u"select max([编号]) from [学员课程]"_s));
    EXPECT_EQ(school::enrol(copy, u"000001"_s, u"学员"_s, school::Course{u"K1"_s, u"钢琴"_s}, 10), counter + 1);
}

// The digest reads each value as its column's kind: the same row written in
// two ways digests alike, and any difference in value, null, kind or order
// shows.
TEST(Migrate, TheDigestSeesEveryValueInItsKindAndNothingElse)
{
    const auto payment = [](Database& db, const QVariant& date, const QVariant& charged, const QVariant& remark) {
        db.exec(u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[备注]) "
                "values ('0001','张',:d,:m,:r)"_s,
                {{u"d"_s, date}, {u"m"_s, charged}, {u"r"_s, remark}});
    };
    const QVariant cents = QVariant::fromValue(Money::fromCents(1250));
    const QDate day(2026, 3, 1);
    const auto base = [&](Database& db) {
        payment(db, day, cents, u"现金"_s);
        payment(db, QVariant(), QVariant(), QVariant());
    };
    struct Case {
        const char* what;
        std::function<void(Database&)> write;
        bool same;
    };
    // clang-format off
    const Case cases[] = {
        {"the same rows", base, true},
        {"money in yuan, a date as text", [&](Database& db) {
             payment(db, u"2026-03-01"_s, 12.5, u"现金"_s);
             payment(db, QVariant(), QVariant(), QVariant());
         }, true},
        {"a moment at midnight", [&](Database& db) {
             payment(db, QDateTime(day, QTime(0, 0)), cents, u"现金"_s);
             payment(db, QVariant(), QVariant(), QVariant());
         }, true},
        {"one cent more", [&](Database& db) {
             payment(db, day, QVariant::fromValue(Money::fromCents(1251)), u"现金"_s);
             payment(db, QVariant(), QVariant(), QVariant());
         }, false},
        {"a second later", [&](Database& db) {
             payment(db, QDateTime(day, QTime(0, 0, 1)), cents, u"现金"_s);
             payment(db, QVariant(), QVariant(), QVariant());
         }, false},
        {"empty text for null", [&](Database& db) {
             payment(db, day, cents, u"现金"_s);
             payment(db, QVariant(), QVariant(), u""_s);
         }, false},
        {"zero for null", [&](Database& db) {
             payment(db, day, cents, u"现金"_s);
             payment(db, QVariant(), QVariant::fromValue(Money()), QVariant());
         }, false},
        {"the rows the other way round", [&](Database& db) {
             payment(db, QVariant(), QVariant(), QVariant());
             payment(db, day, cents, u"现金"_s);
         }, false},
        {"a shorter text", [&](Database& db) {
             payment(db, day, cents, u"现"_s);
             payment(db, QVariant(), QVariant(), QVariant());
         }, false},
        {"one row", [&](Database& db) { payment(db, day, cents, u"现金"_s); }, false},
    };
    // clang-format on
    const Schema::Table& payments = *std::find_if(Schema::tables().begin(), Schema::tables().end(),
                                                  [](const Schema::Table& t) { return t.name == "学员交费记录"_ba; });
    // The reference on the file; the cases on each engine, so a server's
    // rows digest as the file's do.
    harness::TempDatabase reference;
    base(reference.db);
    const Migrate::TableFigures expected = Migrate::figures(reference.db, payments);
    EXPECT_EQ(expected.rows, 2);
    for (const harness::EngineKind kind : harness::engines()) {
        SCOPED_TRACE(harness::engineName(kind));
        if (kind == harness::EngineKind::Server && harness::testServer().isEmpty())
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            harness::TempDatabase t(kind);
            c.write(t.db);
            EXPECT_EQ(Migrate::figures(t.db, payments) == expected, c.same);
        }
    }
}

// Whichever statement fails, of the target or of the source, the target is
// left without a table and the source as it was.
TEST(Migrate, AFailureAtAnyStatementLeavesTheTargetWithoutATable)
{
    harness::TempDatabase source;
    smallSchool(source.db);
    QTemporaryDir dir;
    Database target;
    target.create(dir.filePath(u"new.qxd"_s), kKey);

    QString refusal;
    const auto act = [&] {
        try {
            Migrate::copy(source.db, target);
        } catch (const DbError& e) {
            refusal = e.text();
            throw;
        }
    };
    const auto sourceDigests = harness::tableDigests(source.db);
    harness::failEachStatement(source.db, act, [&] {
        EXPECT_TRUE(holdsNoTable(target));
        EXPECT_FALSE(refusal.isEmpty());
    });
    EXPECT_EQ(allFigures(target), allFigures(source.db));

    Database empty;
    empty.create(dir.filePath(u"again.qxd"_s), kKey);
    const int statements = harness::failEachStatement(empty, [&] { Migrate::copy(source.db, empty); });
    EXPECT_GT(statements, 0);
    EXPECT_EQ(allFigures(empty), allFigures(source.db));
    EXPECT_EQ(harness::tableDigests(source.db), sourceDigests);
}

// The check compares every table after the copy: a row lost, added or
// changed, or a counter moved, refuses the whole copy.
TEST(Migrate, TheCheckRefusesACopyThatDiffersAndLeavesNoTable)
{
    harness::TempDatabase source;
    fillSchool(source.db, 2);
    struct Case {
        const char* spoil;
        const char* table; // named in the refusal
    };
    // clang-format off
    const Case cases[] = {
        {"update [学员课程] set [有效次数]=[有效次数]+1 where [编号]=(select min([编号]) from [学员课程])", "学员课程"},
        {"update [学员基本信息] set [备注信息]=null where [学员编号]='1024'", "学员基本信息"},
        {"delete from [学员交费记录] where rowid=(select max(rowid) from [学员交费记录])", "学员交费记录"},
        {"insert into [意向学员] ([学员姓名]) values ('多出来的')", "意向学员"},
        {"update [sqlite_sequence] set [seq]=[seq]+1 where [name]='学员请假'", "学员请假"},
        {"update [用户信息] set [用户名称]=[用户名称]||' '", "用户信息"},
    };
    // clang-format on
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoil);
        Database target;
        target.create(dir.filePath(QString::fromUtf8(c.table)), kKey);
        Migrate::setBeforeCheckHook([&](Database& to) { to.exec(QString::fromUtf8(c.spoil)); });
        try {
            Migrate::copy(source.db, target);
            ADD_FAILURE() << "the spoilt copy was accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.table))) << e.text();
        }
        Migrate::setBeforeCheckHook({});
        EXPECT_TRUE(holdsNoTable(target));
    }
}

// What the program refuses, it refuses in words with a status that is not 0,
// and no target file is left behind (an existing one keeps its bytes).
TEST(Migrate, TheProgramRefusesInWordsAndLeavesNoTarget)
{
    harness::TempDatabase source;
    fillSchool(source.db, 1);
    source.db.close();
    QTemporaryDir dir;
    const QString target = dir.filePath(u"new.qxd"_s);
    const QString existing = dir.filePath(u"existing.qxd"_s);
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file of its own");
    }
    const QByteArray existingBytes = harness::fileDigest(existing);
    const QString foreign = dir.filePath(u"foreign.qxd"_s);
    {
        Database other;
        other.create(foreign, kKey);
        other.exec(u"create table [账目] ([金额] INTEGER)"_s);
    }
    FolderLock heldByADesk;

    struct Case {
        const char* what;
        QStringList args;
        int status;
        const char* says;
        std::function<void()> before = {};
    };
    const QStringList to{u"--to"_s, target};
    // clang-format off
    const Case cases[] = {
        {"no target", {u"--from"_s, source.path}, 2, "--to"},
        {"no source", to, 2, "--from"},
        {"an unknown option", QStringList{u"--from"_s, source.path, u"--force"_s} + to, 2, "force"},
        {"the source itself", {u"--from"_s, source.path, u"--to"_s, source.path}, 2, "同一个文件"},
        {"a password on the command line", {u"--from"_s, u"host=db dbname=kelv password=x"_s, u"--to"_s, target},
         1, "密码"},
        {"a target that exists", {u"--from"_s, source.path, u"--to"_s, existing, u"--db-key"_s, kKey}, 1,
         "已经存在"},
        {"a source that is missing", QStringList{u"--from"_s, dir.filePath(u"none.qxd"_s), u"--db-key"_s, kKey} + to,
         1, "不存在"},
        {"the wrong key", QStringList{u"--from"_s, source.path, u"--db-key"_s, u"wrong"_s} + to, 1, "迁移失败"},
        {"another program's file", QStringList{u"--from"_s, foreign, u"--db-key"_s, kKey} + to, 1, "不是本系统"},
        {"a desk working on the source", QStringList{u"--from"_s, source.path, u"--db-key"_s, kKey} + to, 1,
         "迁移失败", [&] { heldByADesk.take(source.path); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        const Outcome r = migrate(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err;
        EXPECT_FALSE(r.err.contains(u"password=x"_s));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(QFile::exists(target + u".migrating"_s));
        EXPECT_EQ(harness::fileDigest(existing), existingBytes);
    }
}

// The program beside the others in the build folder, as an administrator
// runs it: the key from the environment, the status for a script to test.
TEST(Migrate, TheProgramInTheBuildFolderCopiesWithTheKeyFromTheEnvironment)
{
    harness::TempDatabase source;
    fillSchool(source.db, 1);
    const QList<Migrate::TableFigures> before = allFigures(source.db);
    source.db.close();
    const QString target = source.dir.filePath(u"new.qxd"_s);

    const auto runProgram = [&](const QString& key) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KELV_DB_KEY"_s, key);
        p.setProcessEnvironment(env);
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"kelv-migrate"_s),
                {u"--from"_s, source.path, u"--to"_s, target});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    EXPECT_NE(runProgram(u"wrong"_s), 0);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(runProgram(kKey), 0);
    Database copy;
    copy.open(target, kKey);
    EXPECT_EQ(allFigures(copy), before);
}

// The same school through a server and back: the same figures at each step,
// the final file byte for byte the source's in every carried table, and the
// server's counters going on where the file's stood.
TEST(Migrate, AFileThroughAServerAndBackHoldsIdenticalDigests)
{
    const harness::EmptyServerDatabase server; // as createdb leaves it
    if (server.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    harness::TempDatabase source;
    fillSchool(source.db, 12);
    const auto sourceDigests = harness::tableDigests(source.db);
    const QList<Migrate::TableFigures> before = allFigures(source.db);
    const qint64 counter = Migrate::identityCounter(source.db, u"学员课程"_s);
    source.db.close();

    const Outcome there = migrate({u"--from"_s, source.path, u"--to"_s, server.conninfo, u"--db-key"_s, kKey});
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_TRUE(there.out.contains(u"PostgreSQL"_s)) << there.out;
    {
        Database onServer;
        onServer.openServer(server.conninfo, u"0472"_s);
        EXPECT_EQ(allFigures(onServer), before);
        EXPECT_EQ(school::enrol(onServer, u"000001"_s, u"学员"_s, school::Course{u"K1"_s, u"钢琴"_s}, 10), counter + 1);
        onServer.exec(u"delete from [学员课程] where [编号]=:n"_s, {{u"n"_s, counter + 1}});
        EXPECT_EQ(Migrate::identityCounter(onServer, u"学员课程"_s), counter + 1);
        Migrate::setIdentityCounter(onServer, u"学员课程"_s, counter);
    }

    const QString back = source.dir.filePath(u"back.qxd"_s);
    const Outcome home = migrate({u"--from"_s, server.conninfo, u"--to"_s, back, u"--db-key"_s, kKey});
    ASSERT_EQ(home.status, 0) << home.err;
    Database copy;
    copy.open(back, kKey);
    EXPECT_EQ(allFigures(copy), before);
    const auto copyDigests = harness::tableDigests(copy);
    for (const Schema::Table& t : Migrate::carriedTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(copyDigests.at(t.name), sourceDigests.at(t.name));
    }
}

// On a server the target is a new school as the first connection made it;
// whichever statement fails, it stays exactly that, and a school with rows
// is refused whole.
TEST(Migrate, OnAServerAFailureAtAnyStatementLeavesTheNewSchoolAsItWas)
{
    harness::TempDatabase server(harness::EngineKind::Server);
    if (server.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    harness::TempDatabase source;
    smallSchool(source.db);
    const QList<Migrate::TableFigures> newSchool = allFigures(server.db);
    bool done = false;
    for (int n = 1; !done; ++n) {
        SCOPED_TRACE(n);
        server.db.failNthStatement(n);
        try {
            Migrate::copy(source.db, server.db);
        } catch (const DbError&) {
        }
        done = server.db.failurePending();
        server.db.failNthStatement(0);
        if (!done) {
            EXPECT_EQ(allFigures(server.db), newSchool);
        }
    }
    EXPECT_EQ(allFigures(server.db), allFigures(source.db));

    const QList<Migrate::TableFigures> withSchool = allFigures(server.db);
    EXPECT_THROW(Migrate::copy(source.db, server.db), DbError);
    EXPECT_EQ(allFigures(server.db), withSchool);
}

namespace {

// A desk's data module on a school of the tests' server.
struct ServerDesk {
    harness::TempDatabase school{harness::EngineKind::Server};
    TkelvraDMForm dm;
    ServerDesk()
    {
        // The desk's connection is the school's only one.
        if (!school.conninfo.isEmpty()) {
            dm.mainADOC.openServer(school.conninfo);
            school.db.close();
        }
    }
    Database& db() { return dm.mainADOC; }
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({u"*.part"_s, u"*.part-journal"_s, u"*.restore"_s}, QDir::Files | QDir::Hidden);
}

} // namespace

// A server's backup is the file mode's encrypted file: it opens with the key,
// passes the file's check and holds the school row for row, counters
// included; restored on another server database, that one holds it too.
TEST(ServerAdmin, ABackupOfAServerSchoolIsTheEncryptedFileAndRestoresOnAServer)
{
    ServerDesk desk;
    if (desk.school.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    smallSchool(desk.db());
    QTemporaryDir folder;
    const QString backup = QDir(folder.path()).filePath(u"kelv.qxb"_s);
    Maintenance::backup(desk.db(), backup, kKey);
    EXPECT_TRUE(leftovers(folder.path()).isEmpty());
    Maintenance::checkDatabase(backup, kKey);
    Database file;
    file.open(backup, kKey);
    EXPECT_EQ(allFigures(file), allFigures(desk.db()));

    ServerDesk other;
    school::addStudent(other.db(), {u"9999"_s, u"别的学校"_s});
    {
        Maintenance::RestoreCandidate candidate(other.db(), backup, kKey);
        candidate.commit(other.dm, kKey);
    }
    EXPECT_EQ(allFigures(other.db()), allFigures(file));
    EXPECT_TRUE(leftovers(QDir::tempPath()).filter(other.school.schema).isEmpty());
    // The counters go on where the school's stood: the deleted key stays unused.
    other.db().exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号]) values ('0001','张一','K1')"_s);
    EXPECT_EQ(school::count(other.db(), u"select max([编号]) from [学员课程]"_s), 3);
}

// A backup that fails at any statement on the server says so in words and
// leaves the backup made before as it was, and no working copy beside it; a
// connection lost before the backup is made again by it.
TEST(ServerAdmin, ABackupFailingAnywhereKeepsTheOldBackupAndLeavesNoCopy)
{
    ServerDesk desk;
    if (desk.school.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    smallSchool(desk.db());
    QTemporaryDir folder;
    const QString backup = QDir(folder.path()).filePath(u"kelv.qxb"_s);
    QFile old(backup);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the backup of yesterday");
    old.close();
    QString said;
    harness::failEachStatement(
        desk.db(),
        [&] {
            try {
                Maintenance::backup(desk.db(), backup, kKey);
            } catch (const Maintenance::Refused& e) {
                said = e.text();
                throw;
            }
        },
        [&] {
            EXPECT_TRUE(said.startsWith(u"备份没有完成："_s)) << said.toStdString();
            EXPECT_EQ(bytesOf(backup), QByteArray("the backup of yesterday"));
            EXPECT_TRUE(leftovers(folder.path()).isEmpty());
        });
    Maintenance::checkDatabase(backup, kKey);

    // A connection lost on the way: the backup says so and keeps the old
    // one; the next connects again.
    const QByteArray good = bytesOf(backup);
    desk.db().dropConnection();
    try {
        Maintenance::backup(desk.db(), backup, kKey);
        ADD_FAILURE() << "backed up over a lost connection";
    } catch (const Maintenance::Refused& e) {
        EXPECT_TRUE(e.text().contains(u"连接断开"_s)) << e.text().toStdString();
    }
    EXPECT_EQ(bytesOf(backup), good);
    EXPECT_TRUE(leftovers(folder.path()).isEmpty());
    Maintenance::backup(desk.db(), backup, kKey);
    Database file;
    file.open(backup, kKey);
    EXPECT_EQ(allFigures(file), allFigures(desk.db()));
}

// A restore while another desk is connected would pull the school from under
// it: refused in words naming how many, nothing changed; once that desk is
// gone it goes through. Failing at any statement leaves the server as it was.
TEST(ServerAdmin, ARestoreIsRefusedWhileAnotherDeskIsConnectedAndIsAllOrNothing)
{
    harness::TempDatabase source;
    smallSchool(source.db);
    QTemporaryDir folder;
    const QString backup = QDir(folder.path()).filePath(u"kelv.qxb"_s);
    Maintenance::backup(source.db, backup, kKey);

    ServerDesk desk;
    if (desk.school.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    school::addStudent(desk.db(), {u"9999"_s, u"今天的学员"_s});
    const auto before = harness::tableDigests(desk.db());
    Maintenance::RestoreCandidate candidate(desk.db(), backup, kKey);
    {
        Database second;
        desk.school.openAnother(second);
        try {
            candidate.commit(desk.dm, kKey);
            ADD_FAILURE() << "restored beside another desk";
        } catch (const Maintenance::Refused& e) {
            EXPECT_TRUE(e.text().contains(u"还有 1 台其它电脑连接着这个数据库"_s)) << e.text().toStdString();
        }
        EXPECT_EQ(harness::tableDigests(desk.db()), before);
    }
    // The server lets go of a closed connection a moment after.
    QElapsedTimer gone;
    gone.start();
    while (ServerAdmin::otherDesks(desk.db()) > 0 && gone.elapsed() < 5000)
        QThread::msleep(20);
    QString said;
    harness::failEachStatement(
        desk.db(),
        [&] {
            try {
                candidate.commit(desk.dm, kKey);
            } catch (const DbError& e) {
                said = e.text();
                throw;
            }
        },
        [&] { EXPECT_FALSE(said.isEmpty()); });
    EXPECT_EQ(allFigures(desk.db()), allFigures(source.db));
}

// On a server 数据压缩 is the server's own upkeep: every table vacuumed and
// analysed, every row kept.
TEST(ServerAdmin, CompactionOnAServerVacuumsAndAnalysesEveryTable)
{
    ServerDesk desk;
    if (desk.school.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    smallSchool(desk.db());
    const auto before = harness::tableDigests(desk.db());
    Maintenance::compact(desk.dm, kKey);
    EXPECT_EQ(harness::tableDigests(desk.db()), before);
    const QString untouched = u"select count(*) from pg_stat_user_tables where schemaname = current_schema() "
                              "and (last_vacuum is null or last_analyze is null)"_s;
    EXPECT_EQ(school::count(desk.db(), untouched), 0);
    EXPECT_GT(school::count(desk.db(), u"select count(*) from pg_stat_user_tables where schemaname = current_schema()"_s),
              0);
}

// 数据清理 is one transaction on either engine: it empties the six tables of
// day-to-day records whole or not at all, and leaves every other table.
TEST(ServerAdmin, CleanupIsAllOrNothingOnEitherEngine)
{
    for (const harness::EngineKind kind : harness::engines()) {
        SCOPED_TRACE(harness::engineName(kind));
        harness::TempDatabase school(kind);
        if (kind == harness::EngineKind::Server && school.conninfo.isEmpty())
            continue;
        TkelvraDMForm dm;
        school.openAnother(dm.mainADOC);
        school.db.close();
        smallSchool(dm.mainADOC);
        TkelvraDMForm* const was = std::exchange(kelvraDMForm, &dm);
        const auto restore = qScopeGuard([&] { kelvraDMForm = was; });
        const auto before = harness::tableDigests(dm.mainADOC);
        harness::failEachStatement(dm.mainADOC, [] { Cleanup::clearActivity(); });
        const auto after = harness::tableDigests(dm.mainADOC);
        for (const auto& [table, digest] : before) {
            SCOPED_TRACE(table);
            // The cleanup's own audit row, and the counter it moves.
            if (table == "操作日志" || table == "sqlite_sequence")
                continue;
            const bool activity = Cleanup::activityTables().contains(QString::fromStdString(table));
            if (activity)
                EXPECT_EQ(school::count(dm.mainADOC, u"select count(*) from [%1]"_s.arg(QString::fromStdString(table))),
                          0);
            else
                EXPECT_EQ(after.at(table), digest);
        }
    }
}

// The backup desk's automatic backup on a server: the encrypted file under its
// dated name, holding the school; a lost connection is the failure noted for
// the next start, in words, with no file left.
TEST(ServerAdmin, TheAutomaticBackupOfAServerSchoolIsMadeOrItsFailureNoted)
{
    ServerDesk desk;
    if (desk.school.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    smallSchool(desk.db());
    QTemporaryDir folder;
    const QDateTime evening(QDate(2026, 12, 21), QTime(21, 0));
    EXPECT_EQ(AutoBackup::make(desk.db(), folder.path(), kKey, evening), QString());
    Database file;
    file.open(QDir(folder.path()).filePath(AutoBackup::fileName(evening)), kKey);
    EXPECT_EQ(allFigures(file), allFigures(desk.db()));

    const QDateTime later = evening.addSecs(3600);
    desk.db().dropConnection();
    const QString why = AutoBackup::make(desk.db(), folder.path(), kKey, later);
    EXPECT_TRUE(why.contains(u"连接断开"_s)) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath(AutoBackup::fileName(later))));
    EXPECT_TRUE(leftovers(folder.path()).isEmpty());
}
