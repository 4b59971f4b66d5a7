#include "app/startup.h"
#include "app/forms.h"
#include "app/inputmethod.h"
#include "app/login.h"
#include "app/main.h"
#include "data/datafolder.h"
#include "data/dataset.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "screens/admin/databackup.h"
#include "support/emptyserver.h"
#include "support/system.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSysInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using harness::SystemFixture;

TEST(Startup, FirstStartCreatesTheDatabaseAndLaterStartsOpenIt)
{
    SystemFixture sys;
    ASSERT_FALSE(QFile::exists(sys.settings.databasePath()));
    ASSERT_TRUE(sys.start());
    EXPECT_TRUE(QFile::exists(sys.settings.databasePath()));
    EXPECT_TRUE(LoginForm->isVisible());
    EXPECT_EQ(mainForm->windowTitle(), u"朔岚培训学校管理系统1.0版"_s);
    sys.db().exec(u"update [用户信息] set [用户名称]='第二次'"_s);
    Startup::shutdown();

    ASSERT_TRUE(Startup::start(sys.settings));
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [用户名称] from [用户信息]"_s)), u"第二次"_s);
    EXPECT_EQ(sys.messages.count(), 0);
}

// The desk says where it works: the engine and the database, in the status
// bar beside the operator and the school.
TEST(Startup, TheStatusBarNamesTheEngineAndTheDatabase)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    EXPECT_TRUE(mainForm->statusPanel(3).contains(u"数据文件"_s)) << mainForm->statusPanel(3);
    EXPECT_TRUE(mainForm->statusPanel(3).contains(sys.settings.databasePath())) << mainForm->statusPanel(3);
    sys.login();
    EXPECT_TRUE(mainForm->statusPanel(3).contains(sys.settings.databasePath())) << mainForm->statusPanel(3);
    EXPECT_EQ(mainForm->statusPanel(1), u" 操作人员：超级用户"_s);
}

// A desk pointed at a server: no data folder and no lock (several desks share
// the database), the tables and the rows of a new school made by the first
// start, what one start wrote seen by the next, and the status bar naming
// the server.
TEST(Startup, OnAServerTheFirstStartMakesTheSchoolAndLaterStartsOpenIt)
{
    const harness::EmptyServerDatabase server;
    if (server.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";

    SystemFixture sys;
    sys.settings.server = server.conninfo;
    ASSERT_TRUE(sys.start());
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(sys.settings.dataDir));
    EXPECT_TRUE(sys.db().isServer());
    EXPECT_TRUE(mainForm->statusPanel(3).contains(u"PostgreSQL"_s)) << mainForm->statusPanel(3);
    EXPECT_EQ(server.tables().size(), Schema::tables().size() + Schema::sideTables().size());
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [操作权限集合表]"_s)), 30);
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [其它设置]"_s)), 1);
    sys.login();
    EXPECT_TRUE(mainForm->isVisible());
    sys.db().exec(u"update [用户信息] set [用户名称]='服务器上的学校'"_s);
    Startup::shutdown();

    ASSERT_TRUE(Startup::start(sys.settings));
    EXPECT_EQ(Values::asString(sys.db().scalar(u"select [用户名称] from [用户信息]"_s)), u"服务器上的学校"_s);
    EXPECT_EQ(sys.messages.count(), 0);
}

// What the server mode refuses it refuses before the login, in words, and
// leaves the database as it was: a password in the setting (before anything
// connects), a database of another program.
TEST(Startup, OnAServerAPasswordInTheSettingOrAForeignDatabaseIsRefused)
{
    const harness::EmptyServerDatabase server;
    if (server.conninfo.isEmpty())
        GTEST_SKIP() << "no test server";
    ASSERT_TRUE(server.run(u"create table 账目 (金额 integer)"_s));

    struct Case {
        const char* what;
        QString server;
        const char* says;
    };
    const Case cases[] = {
        {"a password", server.conninfo + u" password=secret"_s, "~/.pgpass"},
        {"another program's tables", server.conninfo, "不是本系统"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemFixture sys;
        sys.settings.server = c.server;
        EXPECT_FALSE(sys.start());
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_TRUE(sys.messages.lastText().contains(QString::fromUtf8(c.says))) << sys.messages.lastText();
        EXPECT_FALSE(sys.messages.lastText().contains(u"secret"_s));
        EXPECT_EQ(LoginForm, nullptr);
        EXPECT_EQ(server.tables(), QStringList{u"账目"_s});
    }
}

// A start empties the panel's history table when it holds rows, and
// otherwise leaves the file exactly as it was until someone logs in.
TEST(Startup, StartEmptiesTheHistoryTableAndWritesNothingElse)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    sys.db().exec(u"insert into [临时上课登记] ([序号],[课程名称],[登记时间]) values (1,'钢琴','2026-11-01 09:00:00')"_s);
    Startup::shutdown();
    const auto bytes = [&] {
        QFile f(sys.settings.databasePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray withRow = bytes();

    ASSERT_TRUE(Startup::start(sys.settings));
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [临时上课登记]"_s)), 0);
    EXPECT_EQ(kelvraDMForm->ADODS_tmpskdj.recordCount(), 0);
    Startup::shutdown();
    const QByteArray emptied = bytes();
    EXPECT_NE(emptied, withRow);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(Startup::start(sys.settings));
        EXPECT_TRUE(LoginForm->isVisible());
        EXPECT_EQ(bytes(), emptied);
        Startup::shutdown();
        EXPECT_EQ(bytes(), emptied);
    }
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST(Startup, WrongKeyOrDamagedFileEndsWithAMessageAndLeavesTheFile)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Startup::shutdown();
    const QString path = sys.settings.databasePath();
    const QByteArray before = harness::fileDigest(path);

    sys.settings.key = u"not-the-key"_s;
    EXPECT_FALSE(Startup::start(sys.settings));
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(path));
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(LoginForm, nullptr);
    EXPECT_EQ(kelvraDMForm, nullptr);
    EXPECT_EQ(harness::fileDigest(path), before);

    // Damage the file in the middle of its first page.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(100);
    f.write(QByteArray(200, 'x'));
    f.close();
    const QByteArray damaged = harness::fileDigest(path);
    sys.messages.clear();
    sys.settings.key = u"fixture-key"_s;
    EXPECT_FALSE(Startup::start(sys.settings));
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(path));
    EXPECT_EQ(harness::fileDigest(path), damaged);
}

// One program per data file: a second start (another desk program, a demo
// generator, a screenshot tool) is refused before it reads the file.
TEST(Startup, ASecondProgramOnTheFileIsRefusedNamingWhoHoldsItAndLeavesTheFile)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Startup::shutdown();
    const QString path = sys.settings.databasePath();
    const QByteArray before = harness::fileDigest(path);
    {
        FolderLock atWork;
        atWork.take(path);
        EXPECT_FALSE(Startup::start(sys.settings));
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(),
                  u"数据库文件 %1 正被另一个程序使用（主机 %2，进程 %3，自 %4 起）。请先退出那个程序再试。"_s.arg(
                      path, QSysInfo::machineHostName(), QString::number(QCoreApplication::applicationPid()),
                      QFileInfo(FolderLock::lockPath(path)).lastModified().toString(u"yyyy-MM-dd hh:mm:ss"_s)));
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(LoginForm, nullptr);
        EXPECT_EQ(kelvraDMForm, nullptr);
        EXPECT_EQ(harness::fileDigest(path), before);
    }
    // Once that program has ended, the next start works and holds the file.
    sys.messages.clear();
    ASSERT_TRUE(Startup::start(sys.settings));
    FolderLock demo;
    EXPECT_THROW(demo.take(path), DbError);
    Startup::shutdown();
    EXPECT_FALSE(QFileInfo::exists(FolderLock::lockPath(path)));
}

TEST(Startup, AReadOnlyDataFolderIsNamedBeforeTheLogin)
{
    // A folder even the superuser cannot write in.
    const QString folder = u"/sys"_s;
    if (QFile probe(QDir(folder).filePath(u"kelv-probe"_s)); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "/sys takes files here";
    }
    SystemFixture sys;
    sys.settings.dataDir = folder;
    EXPECT_FALSE(sys.start());
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(
        sys.messages.lastText(),
        u"数据文件夹 /sys 是只读的，本系统不能在里面保存数据。请让管理员给本系统的帐户写入这个文件夹的权限后再启动。"_s);
    EXPECT_EQ(LoginForm, nullptr);
}

TEST(Startup, ANewDataFolderAndItsFilesAreTheSchoolAccountsOnly)
{
    const mode_t previous = ::umask(022);
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    EXPECT_EQ(harness::fileMode(sys.settings.dataDir), 0700);
    EXPECT_EQ(harness::fileMode(sys.settings.databasePath()), 0600);
    EXPECT_EQ(harness::fileMode(FolderLock::lockPath(sys.settings.databasePath())), 0600);
    ::umask(previous);
}

TEST(Startup, InputMethodNameIsReadFromTheIniFile)
{
    SystemFixture sys;
    {
        QSettings ini(sys.settings.iniPath, QSettings::IniFormat);
        ini.setValue(u"kelvo/Input"_s, u"中文 - 拼音"_s);
    }
    ASSERT_TRUE(sys.start());
    EXPECT_EQ(preferredInputMethod(), u"中文 - 拼音"_s);
    EXPECT_EQ(inputMethodOf(mainForm->Edit1), u"中文 - 拼音"_s);
    EXPECT_EQ(inputMethodOf(mainForm->Memo2), u"中文 - 拼音"_s);
    Startup::shutdown();

    SystemFixture none;
    ASSERT_TRUE(none.start());
    EXPECT_TRUE(preferredInputMethod().isEmpty());
}

TEST(Startup, StandardButtonsReadChinese)
{
    QMessageBox box(QMessageBox::Question, u"提示信息"_s, u"您确定退出本系统吗？"_s,
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), u"确定"_s);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), u"取消"_s);
}

// The screens were designed in 宋体 9 pt; here it is one CJK font, in every
// window and every control, headings only larger.
TEST(Startup, EveryScreenShowsTheOneChineseFont)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    const QFontInfo app(QApplication::font());
    EXPECT_TRUE(QFontDatabase::writingSystems(app.family()).contains(QFontDatabase::SimplifiedChinese))
        << app.family().toStdString();
    EXPECT_EQ(app.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(QFont(u"宋体"_s)).family(), app.family());
    for (QObject* o : allForms()) {
        auto* form = qobject_cast<QWidget*>(o);
        if (!form)
            continue;
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(QFontInfo(form->font()).family(), app.family());
        EXPECT_EQ(QFontInfo(form->font()).pixelSize(), 12);
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const QFontInfo shown(w->font());
            EXPECT_EQ(shown.family(), app.family()) << w->objectName().toStdString();
        }
    }
}

// A backup, restore or compaction cut short (a power cut, the program
// killed) leaves its temporary files; the next start removes them.
TEST(Startup, StartRemovesWhatAnInterruptedBackupRestoreOrCompactionLeft)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Startup::shutdown();
    const QDir data(sys.settings.dataDir);
    const QDir backups(QDir(sys.settings.exeDir).filePath(u"backup"_s));
    ASSERT_TRUE(QDir().mkpath(backups.path()));
    const QStringList leftovers = {
        data.filePath(u"kelv.qxd.a1B2c3.restore"_s),
        data.filePath(u"kelv.qxd.a1B2c3.restore-journal"_s),
        data.filePath(u"kelv1.qxd"_s),
        data.filePath(u"kelv1.qxd-journal"_s),
        data.filePath(u"kelv.qxd.Kq7Tz2.check"_s), // the file check's copy of a killed program
        data.filePath(u"kelv.qxb.Zz9yX8.part"_s),
        data.filePath(u"kelv.qxb.Zz9yX8.part-journal"_s),
        backups.filePath(u"kelv.qxb.Q1w2E3.part"_s),
        backups.filePath(u"kelv.qxb.Q1w2E3.part-journal"_s),
    };
    // Not leftovers: the backup, the file a restore replaced, anything else.
    const QStringList kept = {backups.filePath(u"kelv.qxb"_s), data.filePath(u"kelv.qxd.bak"_s),
                              data.filePath(u"notes.txt"_s), backups.filePath(u"kelv1.qxd"_s)};
    for (const QString& p : leftovers + kept) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half done");
    }
    const QByteArray live = harness::fileDigest(sys.settings.databasePath());

    ASSERT_TRUE(Startup::start(sys.settings));
    for (const QString& p : leftovers)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    for (const QString& p : kept)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    EXPECT_EQ(harness::fileDigest(sys.settings.databasePath()), live);
    EXPECT_EQ(sys.messages.count(), 0);
}

// table_info answers for a view as for a table: a keyed file whose tables
// are views with the right columns is still not this system's database.
// A file made before an index was added gains it at start, rows as they
// were; a file that has every index opens as before.
TEST(Startup, AnOlderFileWithoutSomeIndexesGainsThemAtStart)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    sys.db().exec(
        u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间]) values ('000001','张三','2025-03-01')"_s);
    const auto indexes = [&] {
        QStringList names;
        Dataset q(sys.db(), u"q"_s, u"select name from sqlite_master where type='index' and sql is not null"_s);
        q.open();
        for (q.first(); !q.eof(); q.next())
            names << q.asString(u"name"_s);
        names.sort();
        return names;
    };
    const QStringList all = indexes();
    ASSERT_TRUE(all.contains(u"ix_学员基本信息_入学时间"_s));
    Startup::shutdown();
    {
        Database older;
        older.open(sys.settings.databasePath(), sys.settings.key);
        older.exec(u"drop index [ix_学员基本信息_入学时间]"_s);
        older.exec(u"drop index [ix_学员上课登记_时间]"_s);
    }

    for (const char* start : {"the older file", "the file with every index"}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(Startup::start(sys.settings));
        EXPECT_EQ(indexes(), all);
        EXPECT_EQ(Values::asString(
                      sys.db().scalar(u"select [学员姓名] from [学员基本信息] where [入学时间]>='2025-03-01'"_s)),
                  u"张三"_s);
        EXPECT_EQ(Values::asString(sys.db().scalar(u"pragma integrity_check"_s)), u"ok"_s);
        Startup::shutdown();
    }
    EXPECT_EQ(sys.messages.count(), 0);
}

// A file made by the earlier version (no side tables) is copied beside itself,
// then gains them at its first start, every row kept; the next start writes nothing.
TEST(Startup, AnOlderFileIsUpgradedAtItsFirstStartAfterACopyBesideIt)
{
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    sys.db().exec(
        u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间]) values ('000001','张三','2025-03-01')"_s);
    Startup::shutdown();
    const QString path = sys.settings.databasePath();
    std::map<std::string, std::string> before;
    {
        Database older;
        older.open(path, sys.settings.key);
        for (const Schema::Table& t : Schema::sideTables())
            older.exec(u"drop table [%1]"_s.arg(QString::fromUtf8(t.name)));
        before = harness::tableDigests(older);
    }
    const QDir folder = QFileInfo(path).dir();
    const auto copies = [&] { return folder.entryList({u"kelv-升级前-*.qxd"_s}, QDir::Files); };
    ASSERT_TRUE(copies().isEmpty());

    ASSERT_TRUE(Startup::start(sys.settings));
    EXPECT_TRUE(Schema::missingSideTables(sys.db()).isEmpty());
    const auto after = harness::tableDigests(sys.db());
    for (const auto& [table, digest] : before) {
        if (table == "学员上课汇总") // the start empties the history table
            continue;
        EXPECT_EQ(after.at(table), digest) << table;
    }
    Startup::shutdown();
    ASSERT_EQ(copies().size(), 1);
    {
        Database copy;
        copy.open(folder.filePath(copies().first()), sys.settings.key);
        EXPECT_EQ(Schema::missingSideTables(copy).size(), Schema::sideTables().size());
        EXPECT_EQ(Values::asString(copy.scalar(u"select [学员姓名] from [学员基本信息]"_s)), u"张三"_s);
    }
    ASSERT_TRUE(Startup::start(sys.settings));
    Startup::shutdown();
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST(Startup, AFileWhoseTablesAreViewsIsRefused)
{
    SystemFixture sys;
    QDir().mkpath(sys.settings.dataDir);
    {
        Database db;
        db.create(sys.settings.databasePath(), sys.settings.key);
        for (const Schema::Table& t : Schema::tables()) {
            QStringList cols;
            for (const Schema::Column& c : t.columns)
                cols << u"null as [%1]"_s.arg(QString::fromUtf8(c.name));
            db.exec(u"create view [%1] as select %2"_s.arg(QString::fromUtf8(t.name), cols.join(u", "_s)));
        }
    }
    const QByteArray before = harness::fileDigest(sys.settings.databasePath());
    EXPECT_FALSE(sys.start());
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(sys.settings.databasePath()));
    EXPECT_EQ(harness::fileDigest(sys.settings.databasePath()), before);
}
