/*
 * Exercises backup, restore and compaction of the encrypted school database, and the background
 * check of its file, against real files in a temporary folder. The fixture builds a small school,
 * closes it and opens it again through the data module, so each test starts from a live
 * connection. A test then runs an operation, or makes it fail through a step hook, a lock, a
 * broken input file or a simulated power cut, and compares table digests, file digests and folder
 * listings from before and after. The step hook is shared by the whole process, so it has to be
 * cleared between tests. Tests for refusals build on a second fixture that runs compaction and
 * restore through the same checks.
 */
#include "data/engine.h"
#include "data/maintenance.h"
#include "data/datafolder.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "demodata.h"
#include "support/harness.h"
#include "support/powercut.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"maintenance-key"_s;

// Replaces whatever the file held. A failed ASSERT only leaves this helper, not the calling test,
// which then goes on without the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs fn and expects it to stop with the failure a step hook injected.
void expectInjected(const std::function<void()>& fn)
{
    // Only a DbError is caught, and its text must be the hook's own, so a genuine database error
    // at the same point does not pass for the injected one.
    try {
        fn();
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), u"injected"_s);
    }
}

// A file that is missing or can't be opened gives empty bytes, the same as an empty file. Tests
// that compare contents therefore also check the folder listing or compare with bytes known to
// exist.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A school of a few dozen students in data/kelv.qxd, open through the data
// module as the program has it.
class Maintenance : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the data module declared below goes before the
    // temporary folder that holds its database file.
    QTemporaryDir dir;
    QString dataDir, live;
    TkelvraDMForm dm;

    void SetUp() override
    {
        dataDir = QDir(dir.path()).filePath(u"data"_s);
        QDir().mkpath(dataDir);
        live = QDir(dataDir).filePath(u"kelv.qxd"_s);
        {
            // The inner scope ends this connection before the data module opens the same file. The
            // date is fixed, so the demo data is not tied to the day the test runs, and the 40
            // students are the number expectConnectionWorks counts later.
            Database db;
            db.create(live, kKey);
            Schema::create(db, u"0472"_s);
            DemoOptions o;
            o.students = 40;
            o.checkinsPerStudent = 30;
            o.today = QDate(2025, 6, 30);
            fillDemoData(db, o);
        }
        dm.mainADOC.open(live, kKey);
    }
    // The hook would otherwise outlive a test that set it and fire in the next one. The leading ::
    // is needed throughout: inside this namespace the plain name means the fixture class, not the
    // code under test.
    void TearDown() override { ::Maintenance::setStepHook({}); }

    // Makes the folder beside the data folder, so what is written there does not show up in
    // dataFiles. Asking for a folder that already exists is fine.
    QString folder(const QString& name)
    {
        const QString f = QDir(dir.path()).filePath(name);
        QDir().mkpath(f);
        return f;
    }
    // The connection is open and reads the live file.
    void expectConnectionWorks()
    {
        // The path is compared too, because an operation that swaps files could leave the module
        // connected to a working copy. The count relies on no test adding or deleting students;
        // tests change other tables instead.
        ASSERT_TRUE(dm.mainADOC.isOpen());
        EXPECT_EQ(dm.mainADOC.path(), live);
        EXPECT_EQ(Values::asInt(dm.mainADOC.scalar(u"select count(*) from [学员基本信息]"_s)), 40);
    }
    // Only the live file (and what a test put there on purpose) is left in the data folder.
    QStringList dataFiles() { return QDir(dataDir).entryList(QDir::Files, QDir::Name); }
};

TEST_F(Maintenance, BackupIsAnEncryptedCopyWithTheSameRowsAndIsOverwritten)
{
    const QString target = QDir(folder(u"backup"_s)).filePath(u"kelv.qxb"_s);
    // What an earlier backup cut short left there goes too.
    writeFile(target + u".k3Jx9Q.part"_s, "half a copy");
    // Both leftovers carry the target's name with a suffix, which is how the backup can tell them
    // from other files. The listing below expects the finished backup alone, so they must be gone
    // along with the backup's own working copy.
    writeFile(target + u".k3Jx9Q.part-journal"_s, "its journal");
    const auto before = harness::tableDigests(dm.mainADOC);
    ::Maintenance::backup(dm.mainADOC, target, kKey);
    // An unencrypted SQLite file starts with this text. A missing file would pass here as well,
    // since readFile then gives empty bytes; the listing on the next line rules that out.
    EXPECT_FALSE(readFile(target).startsWith("SQLite format 3"));
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});

    // Later work, then a second backup into the same folder replaces the first.
    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    const auto after = harness::tableDigests(dm.mainADOC);
    // If the delete had changed nothing, a second backup that left the first in place would still
    // match the digests below.
    ASSERT_NE(before, after);
    ::Maintenance::backup(dm.mainADOC, target, kKey);
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});

    Database copy;
    // The same object is used for both attempts, so a failed open must also leave it fit to be
    // opened again with the right key.
    EXPECT_THROW(copy.open(target, u"another key"_s), DbError);
    copy.open(target, kKey);
    EXPECT_EQ(harness::tableDigests(copy), after);
    EXPECT_NO_THROW(::Maintenance::checkDatabase(target, kKey));
}

// With the check of every page in the background, a sound backup takes the
// place of the one before it as soon as the check has passed; a damaged copy
// (bytes changed deep in it, where opening it and reading its tables do not
// go) gives the name back to the backup before it, or goes when there was
// none, and is reported once.
TEST_F(Maintenance, ABackupCheckedInTheBackgroundKeepsThePreviousOneUntilItPasses)
{
    const QString backups = folder(u"backup"_s);
    const QString target = QDir(backups).filePath(u"kelv.qxb"_s);
    // Enough pages that a change three quarters in is far from the schema.
    dm.mainADOC.transaction([&] {
        // Each row has a student number of its own, from 100000 to 101999, and a course name
        // repeated four times to take up space. One transaction spares a commit for each of the
        // 2000 rows.
        for (int i = 0; i < 2000; ++i)
            dm.mainADOC.exec(u"insert into [学员上课登记] ([学员编号],[课程名称],[登记时间]) values (:no, :kc, "
                             "'2025-06-05 09:00:00')"_s,
                             {{u"no"_s, QString::number(100000 + i)}, {u"kc"_s, u"钢琴提高班（周六上午）"_s.repeated(4)}});
    });
    // The hook is called for each step of the backup and acts only on the one after the copy is
    // written, when the working file exists but has not yet taken the target's name. Exactly one
    // such file may be there.
    const auto damageTheCopy = [&](const QString& step) {
        if (step != u"copied"_s)
            return;
        const QStringList parts = QDir(backups).entryList({u"kelv.qxb.*.part"_s}, QDir::Files);
        ASSERT_EQ(parts.size(), 1);
        QFile f(QDir(backups).filePath(parts.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Overwrites 64 bytes in place and leaves the length as it was: in a file of 400000 bytes,
        // those from 300000 to 300063. The damage can't be noticed by the file's size.
        f.seek(f.size() * 3 / 4);
        f.write(QByteArray(64, 'x'));
    };
    struct Case {
        const char* name;
        bool previous; // a backup was there before
        bool damaged;
    };
    const Case cases[] = {
        {"a sound copy over a backup", true, false},
        {"a sound first backup", false, false},
        {"a damaged copy over a backup", true, true},
        {"a damaged first backup", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the result of the case before, so that whether a previous backup exists
        // depends on this case's flag alone.
        QFile::remove(target);
        QByteArray before;
        if (c.previous) {
            ::Maintenance::backup(dm.mainADOC, target, kKey);
            before = readFile(target);
        }
        // One payment row fewer makes the new copy differ from the previous backup, so the digests
        // below tell which of the two holds the name. The subselect is there because SQLite
        // accepts a LIMIT directly on DELETE only in special builds.
        dm.mainADOC.exec(u"delete from [学员交费记录] where rowid in (select rowid from [学员交费记录] limit 1)"_s);
        const auto now = harness::tableDigests(dm.mainADOC);
        if (c.damaged)
            ::Maintenance::setStepHook(damageTheCopy);
        QStringList reports;
        ::Maintenance::backup(dm.mainADOC, target, kKey, &dm.fileCheck,
                              [&](const QString& verdict) { reports << verdict; });
        ::Maintenance::setStepHook({});
        // Until the check is done the backup before it is kept.
        if (c.previous) {
            // No events have been processed since the backup returned, so the previous copy must
            // still be here, whether or not the background check has already got to its end.
            EXPECT_EQ(readFile(::Maintenance::previousBackup(target)), before);
        }
        // Waiting ends the check, and processing events then lets its outcome take effect on this
        // thread. Both must happen inside the loop body, because the callback writes to the
        // reports list that lives there.
        dm.fileCheck.wait();
        QCoreApplication::processEvents();
        // A sound copy is not reported at all; only a failed check calls back, and once.
        EXPECT_EQ(reports.size(), c.damaged ? 1 : 0) << reports.join(u"; "_s).toStdString();
        // The exact listing also shows that the kept previous copy has gone from its own name,
        // either dropped after a pass or moved back after a failure. Only a damaged first backup
        // leaves the folder empty.
        EXPECT_EQ(QDir(backups).entryList(QDir::Files),
                  c.damaged && !c.previous ? QStringList{} : QStringList{u"kelv.qxb"_s});
        if (c.damaged && c.previous) {
            EXPECT_EQ(readFile(target), before);
        }
        if (!c.damaged) {
            Database copy;
            copy.open(target, kKey);
            EXPECT_EQ(harness::tableDigests(copy), now);
            copy.close();
            EXPECT_NO_THROW(::Maintenance::checkDatabase(target, kKey));
        }
    }
    expectConnectionWorks();
}

// The copy is the file as committed: a write another program has under way
// is not in it, a write of the program's own under way refuses the backup,
// and both go on afterwards.
TEST_F(Maintenance, BackupCopiesWhatIsCommittedOnly)
{
    const QString backups = folder(u"backup"_s);
    const QString target = QDir(backups).filePath(u"kelv.qxb"_s);
    const auto committed = harness::tableDigests(dm.mainADOC);

    Database other;
    other.open(live, kKey);
    // Takes the write lock at once but still lets others read, so the delete is pending, not
    // committed, while the backup runs.
    other.exec(u"BEGIN IMMEDIATE"_s);
    other.exec(u"delete from [学员交费记录]"_s);
    ::Maintenance::backup(dm.mainADOC, target, kKey);
    other.exec(u"COMMIT"_s);
    {
        Database copy;
        copy.open(target, kKey);
        EXPECT_EQ(harness::tableDigests(copy), committed);
    }

    const QByteArray first = readFile(target);
    // The refusal is caught inside the transaction's function, so the function ends normally and
    // the transaction commits. The zero count of attendance rows further down depends on that.
    dm.mainADOC.transaction([&] {
        dm.mainADOC.exec(u"delete from [学员上课登记]"_s);
        EXPECT_THROW(::Maintenance::backup(dm.mainADOC, target, kKey), ::Maintenance::Refused);
    });
    EXPECT_EQ(readFile(target), first);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});
    // Two different writers are checked here: the attendance rows went with this program's own
    // transaction, the payment rows with the other connection's commit after the first backup.
    EXPECT_EQ(Values::asInt(dm.mainADOC.scalar(u"select count(*) from [学员上课登记]"_s)), 0);
    EXPECT_EQ(Values::asInt(dm.mainADOC.scalar(u"select count(*) from [学员交费记录]"_s)), 0);
}

TEST_F(Maintenance, BackupIntoAMissingOrUnwritableFolderNamesItAndWritesNothing)
{
    const QString missing = QDir(dir.path()).filePath(u"没有这个文件夹"_s);
    const QString aFile = QDir(dir.path()).filePath(u"file.txt"_s);
    writeFile(aFile, "x");
    // One path does not exist and the other is a plain file used as if it were a folder, so
    // neither can take a file below it.
    QStringList folders{missing, aFile};
    if (QFileInfo(u"/proc"_s).isDir())
        folders << u"/proc"_s; // there, but no file can be made in it (even by root)
    for (const QString& folderPath : folders) {
        SCOPED_TRACE(folderPath.toStdString());
        try {
            ::Maintenance::backup(dm.mainADOC, folderPath + u"/kelv.qxb"_s, kKey);
            FAIL() << "backup reported success";
        } catch (const ::Maintenance::Refused& e) {
            EXPECT_TRUE(e.text().contains(folderPath)) << e.text().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(folderPath + u"/kelv.qxb"_s));
    }
    // Only the text file made above may be in the parent folder, so no attempt left a partial copy
    // next to its target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"file.txt"_s});
    expectConnectionWorks();
}

TEST_F(Maintenance, RestoreRefusesWhatIsNotABackupOfThisSystemAndChangesNothing)
{
    const QString backups = folder(u"backup"_s);
    const QString good = QDir(backups).filePath(u"kelv.qxb"_s);
    ::Maintenance::backup(dm.mainADOC, good, kKey);
    const QByteArray goodBytes = readFile(good);

    auto file = [&](const QString& name, const QByteArray& bytes) {
        const QString p = QDir(backups).filePath(name);
        writeFile(p, bytes);
        return p;
    };
    // Each use gets one thing wrong: with the right tables the key is foreign, and with the right
    // key the tables are. A refusal can then be put down to that one difference.
    auto database = [&](const QString& name, const QString& key, bool ours) {
        const QString p = QDir(backups).filePath(name);
        Database db;
        db.create(p, key);
        if (ours)
            Schema::create(db, u"0472"_s);
        else
            db.exec(u"create table accounts (id integer, owner text)"_s);
        return p;
    };
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"the backup folder itself", backups},
        {"a file that is not there", QDir(backups).filePath(u"nothing.qxb"_s)},
        {"a text file named .qxb", file(u"text.qxb"_s, "这不是数据库\n"_ba.repeated(400))},
        {"an empty file", file(u"empty.qxb"_s, {})},
        {"a truncated real backup", file(u"half.qxb"_s, goodBytes.left(goodBytes.size() / 2))},
        {"a real backup short of its last page", file(u"short.qxb"_s, goodBytes.left(goodBytes.size() - 1024))},
        {"a real backup with one byte changed", file(u"flipped.qxb"_s,
                                                     [&] {
                                                         // Flips a single bit, so the byte is certain to
                                                         // change: 0x41 becomes 0x51, for example. The length
                                                         // stays the same, which means only a check of the
                                                         // contents can find it.
                                                         QByteArray b = goodBytes;
                                                         b[b.size() / 3] = char(b[b.size() / 3] ^ 0x10);
                                                         return b;
                                                     }())},
        {"a database made with another key", database(u"otherkey.qxb"_s, u"not-our-key"_s, true)},
        {"a database of another program", database(u"other.qxb"_s, kKey, false)},
        {"a database whose tables are views",
         [&] {
             // Every table and column name of the schema is present here, but as a view giving one
             // row of nulls. A check that only looks up names would accept it; telling views from
             // tables is what refuses it.
             const QString p = QDir(backups).filePath(u"views.qxb"_s);
             Database db;
             db.create(p, kKey);
             for (const Schema::Table& t : Schema::tables()) {
                 QStringList cols;
                 for (const Schema::Column& c : t.columns)
                     cols << u"null as [%1]"_s.arg(QString::fromUtf8(c.name));
                 db.exec(u"create view [%1] as select %2"_s.arg(QString::fromUtf8(t.name), cols.join(u", "_s)));
             }
             return p;
         }()},
        {"the live file", live},
        {"the live file by another path", dataDir + u"/../data/./kelv.qxd"_s},
    };
    const QByteArray liveBytes = harness::fileDigest(live);
    // The last two cases name the live file itself, once by a roundabout path, so comparing the
    // paths as text would not be enough.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An open dataset shows whether the refusal came before anything was closed. The
        // constructor has to throw, since commit is not called here at all.
        dm.ADODS_xyjbxx.open();
        try {
            ::Maintenance::RestoreCandidate candidate(dm.mainADOC, c.path, kKey);
            ADD_FAILURE() << "accepted";
        } catch (const ::Maintenance::Refused& e) {
            EXPECT_TRUE(e.text().contains(c.path)) << e.text().toStdString();
        }
        EXPECT_EQ(harness::fileDigest(live), liveBytes);
        EXPECT_TRUE(dm.ADODS_xyjbxx.isOpen());
        EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
        expectConnectionWorks();
    }
}

TEST_F(Maintenance, RestoreReplacesTheLiveFileKeepsTheOldOneAndReopens)
{
    const QString good = QDir(folder(u"backup"_s)).filePath(u"kelv.qxb"_s);
    ::Maintenance::backup(dm.mainADOC, good, kKey);
    const auto backedUp = harness::tableDigests(dm.mainADOC);
    // Makes the live file differ from the backup, so matching digests after the restore prove that
    // the backup's rows came back.
    dm.mainADOC.exec(u"delete from [学员交费记录]"_s);
    const QByteArray replacedBytes = harness::fileDigest(live);

    // Opens the datasets that have a text and need no parameter values, so that the check below,
    // that the restore closed them, has something to find.
    for (Dataset* d : dm.components())
        if (!d->sql().isEmpty() && d->params().isEmpty() && !d->sql().contains(u':'))
            d->open();
    {
        ::Maintenance::RestoreCandidate candidate(dm.mainADOC, good, kKey);
        // The constructor examines the backup and commit does the replacing. Commit is handed the
        // whole data module because the datasets must be closed along with the connection and the
        // connection opened again.
        candidate.commit(dm, kKey);
    }
    for (Dataset* d : dm.components())
        EXPECT_FALSE(d->isOpen()) << d->name().toStdString();
    expectConnectionWorks();
    EXPECT_EQ(harness::tableDigests(dm.mainADOC), backedUp);
    // The replaced file is kept byte for byte, not rewritten, and stays in the data folder as the
    // .bak file listed on the next line.
    EXPECT_EQ(harness::fileDigest(::Maintenance::previousFile(live)), replacedBytes);
    EXPECT_EQ(dataFiles(), (QStringList{u"kelv.qxd"_s, u"kelv.qxd.bak"_s}));
}

TEST_F(Maintenance, ARestoreThatFailsAfterClosingLeavesTheLiveFileAndReopens)
{
    const QString good = QDir(folder(u"backup"_s)).filePath(u"kelv.qxb"_s);
    dm.mainADOC.exec(u"delete from [学员交费记录]"_s);
    ::Maintenance::backup(dm.mainADOC, good, kKey);
    // Deleted after the backup was made, so the live file and the backup differ and a half-done
    // restore would change the digest.
    dm.mainADOC.exec(u"delete from [学员课程]"_s);
    const QByteArray liveBytes = harness::fileDigest(live);
    ::Maintenance::setStepHook([](const QString& step) {
        // At this step the connection is already closed, so besides leaving the file alone, the
        // failed restore must open it again.
        if (step == u"closed"_s)
            throw DbError(u"injected"_s);
    });
    {
        ::Maintenance::RestoreCandidate candidate(dm.mainADOC, good, kKey);
        expectInjected([&] { candidate.commit(dm, kKey); });
    }
    EXPECT_EQ(harness::fileDigest(live), liveBytes);
    // The exact listing also rules out a .bak file: a restore that failed must not look like one
    // that replaced something.
    EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
    expectConnectionWorks();
}

TEST_F(Maintenance, CompactionShrinksTheFileAndKeepsEveryRow)
{
    // A leftover working copy of an earlier attempt is no obstacle.
    writeFile(::Maintenance::compactFile(live), "left over from a failed attempt");
    // Deleting half the attendance rows frees pages inside the file without shrinking it, which
    // gives the compaction something to remove.
    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    const auto before = harness::tableDigests(dm.mainADOC);
    const qint64 sizeBefore = QFileInfo(live).size();
    // SQLite keeps the highest number ever given in sqlite_sequence. If that is 1200, the next is
    // 1201; with the even numbers deleted, the highest row left is 1199, and counting on from
    // there would give out 1200 a second time.
    const qint64 nextId = Values::asInt(dm.mainADOC.scalar(u"select seq from sqlite_sequence where name='学员上课登记'"_s))
                          + 1;

    ::Maintenance::compact(dm, kKey);

    expectConnectionWorks();
    EXPECT_LT(QFileInfo(live).size(), sizeBefore);
    EXPECT_EQ(harness::tableDigests(dm.mainADOC), before);
    EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
    // Identities go on from where they were, not from the highest row left.
    dm.mainADOC.exec(u"insert into [学员上课登记] ([学员编号]) values ('x')"_s);
    EXPECT_EQ(dm.mainADOC.lastInsertId(), nextId);
    // The compacted file must still be encrypted with the same key, so a wrong one has to fail.
    Database again;
    EXPECT_THROW(again.open(live, u"wrong"_s), DbError);
}

TEST_F(Maintenance, ACompactionFailingAtAnyStepLeavesTheLiveFileAndTheConnection)
{
    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    const QByteArray liveBytes = harness::fileDigest(live);
    // Covers a failure while the working copy exists, after it has been checked, and after the
    // live connection has been closed. The file is never changed in these rounds, so one digest
    // taken before the loop serves them all.
    for (const QString& at : {u"exported"_s, u"checked"_s, u"closed"_s}) {
        SCOPED_TRACE(at.toStdString());
        ::Maintenance::setStepHook([at](const QString& step) {
            if (step == at)
                throw DbError(u"injected"_s);
        });
        expectInjected([&] { ::Maintenance::compact(dm, kKey); });
        EXPECT_EQ(harness::fileDigest(live), liveBytes);
        EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
        expectConnectionWorks();
        // Nothing of the working copy stays attached.
        int attached = 0;
        Statement* list = dm.mainADOC.prepare(u"pragma database_list"_s);
        StatementScope scope(list);
        while (list->step())
            ++attached;
        // The one row is the main database. A working copy still attached would add a second and
        // keep its file in use.
        EXPECT_EQ(attached, 1);
    }
}

TEST_F(Maintenance, ACompactionWhoseStatementFailsLeavesTheLiveFileAndTheConnection)
{
    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    const QByteArray liveBytes = harness::fileDigest(live);
    const qint64 size = QFileInfo(live).size();
    // The second function runs after a failure and expects everything as it was, so a compaction
    // must undo its work whichever statement fails.
    const int statements = harness::failEachStatement(
        dm.mainADOC, [&] { ::Maintenance::compact(dm, kKey); },
        [&] {
            EXPECT_EQ(harness::fileDigest(live), liveBytes);
            EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
            expectConnectionWorks();
        });
    // Guards against a run in which hardly a statement was made to fail. The smaller size below
    // shows that a compaction did go through in the end.
    EXPECT_GT(statements, 3);
    EXPECT_LT(QFileInfo(live).size(), size);
}

// Compaction and restore refuse while someone else has the file, and leave
// everything as it was: the live file, the data folder and a working program.
class MaintenanceRefused : public Maintenance {
protected:
    QString backupFile;
    QByteArray liveBytes;

    void SetUp() override
    {
        // The base SetUp must run first, since it creates the live file and opens the connection
        // that the backup below reads from.
        Maintenance::SetUp();
        backupFile = QDir(folder(u"backup"_s)).filePath(u"kelv.qxb"_s);
        ::Maintenance::backup(dm.mainADOC, backupFile, kKey);
        // A restore would bring these back.
        dm.mainADOC.exec(u"delete from [学员交费记录]"_s);
        // Taken after the delete, so it describes the file that a refused operation must leave in
        // place.
        liveBytes = harness::fileDigest(live);
    }
    // The caller passes the files expected in the data folder, because a lock held by another
    // program adds one that must still be there after the refusal.
    void expectBothRefused(const std::function<void(const QString&)>& checkText, const QStringList& files)
    {
        struct Way {
            const char* what;
            std::function<void()> run;
        };
        // The restore builds its candidate within the same call, so a refusal counts whether it
        // comes from examining the backup or from commit.
        const Way ways[] = {
            {"compaction", [&] { ::Maintenance::compact(dm, kKey); }},
            {"restore",
             [&] {
                 ::Maintenance::RestoreCandidate candidate(dm.mainADOC, backupFile, kKey);
                 candidate.commit(dm, kKey);
             }},
        };
        for (const Way& w : ways) {
            SCOPED_TRACE(w.what);
            try {
                w.run();
                ADD_FAILURE() << "not refused";
            } catch (const ::Maintenance::Refused& e) {
                checkText(e.text());
            }
            EXPECT_EQ(harness::fileDigest(live), liveBytes);
            EXPECT_EQ(dataFiles(), files);
            expectConnectionWorks();
            // The backup still has the payment rows, so a count of zero shows that no part of the
            // restore got through.
            EXPECT_EQ(Values::asInt(dm.mainADOC.scalar(u"select count(*) from [学员交费记录]"_s)), 0);
        }
    }
};

TEST_F(MaintenanceRefused, WhileAnotherConnectionReadsTheFile)
{
    // A report tool or the engine's shell, inside a read transaction.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(live).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The key has to be given to a bare SQLCipher handle before its first read; without it the
    // file can't be read as a database.
    const QByteArray k = kKey.toUtf8();
    sqlite3_key(reader, k.constData(), int(k.size()));
    // BEGIN alone takes no lock in SQLite. The select takes the read lock, and the open
    // transaction holds it until the COMMIT further down.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; select count(*) from [学员基本信息];", nullptr, nullptr, nullptr), SQLITE_OK);
    // The reader is this thread: waiting the whole timeout would only be slower.
    dm.mainADOC.setBusyTimeout(100);

    expectBothRefused([](const QString& text) { EXPECT_EQ(text, u"数据库文件正被其它程序使用，请稍后再试。"_s); },
                      {u"kelv.qxd"_s});
    // The reader went on reading, and this program writes again.
    EXPECT_EQ(sqlite3_exec(reader, "select count(*) from [学员课程]; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    // Shows that the refusal lasts no longer than its cause: with the reader gone, this connection
    // can write and the same compaction succeeds.
    dm.mainADOC.exec(u"delete from [事件提醒]"_s);
    EXPECT_NO_THROW(::Maintenance::compact(dm, kKey));
    expectConnectionWorks();
}

TEST_F(MaintenanceRefused, WhileAnotherProgramHoldsTheDataFolder)
{
    FolderLock other;
    other.take(live);
    // The other holder's lock file is in the expected listing, since a refused operation must not
    // remove a lock it does not own. Only the start of the message is compared; what follows
    // depends on the machine.
    expectBothRefused(
        [&](const QString& text) {
            EXPECT_TRUE(text.startsWith(u"数据库文件 %1 正被另一个程序使用（主机 "_s.arg(live))) << text;
        },
        {u"kelv.qxd"_s, u"kelv.qxd.lock"_s});
    other.release();
    EXPECT_NO_THROW(::Maintenance::compact(dm, kKey));
    // Any lock the successful compaction took for itself must be gone again as well.
    EXPECT_EQ(dataFiles(), QStringList{u"kelv.qxd"_s});
}

// Whatever the umask, what the program writes in the data and backup folders
// is the school account's only, even where an older file was not.
TEST_F(Maintenance, EveryFileWrittenIsTheOwnersOnly)
{
    // With this umask a new file would normally get 0644 and a new folder 0755, so the 0600 and
    // 0700 expected below can come only from modes the program sets itself. The umask belongs to
    // the whole process and is put back at the end.
    const mode_t previous = ::umask(022);
    const QString backupFolder = QDir(dir.path()).filePath(u"backup"_s);
    ASSERT_TRUE(DataFolder::makePrivate(backupFolder));
    EXPECT_EQ(harness::fileMode(backupFolder), 0700);
    const QString target = QDir(backupFolder).filePath(u"kelv.qxb"_s);
    writeFile(target, "an older backup");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ::Maintenance::backup(dm.mainADOC, target, kKey);
    EXPECT_EQ(harness::fileMode(target), 0600);

    ::chmod(QFile::encodeName(live).constData(), 0644);
    ::Maintenance::compact(dm, kKey);
    EXPECT_EQ(harness::fileMode(live), 0600);

    ::chmod(QFile::encodeName(live).constData(), 0644);
    {
        ::Maintenance::RestoreCandidate candidate(dm.mainADOC, target, kKey);
        candidate.commit(dm, kKey);
    }
    EXPECT_EQ(harness::fileMode(live), 0600);
    // The live file was set to 0644 just before the restore, so the kept old file has to be
    // tightened too, not merely renamed.
    EXPECT_EQ(harness::fileMode(::Maintenance::previousFile(live)), 0600);
    expectConnectionWorks();
    ::umask(previous);
}

// The check of the whole file leaves the file free for every commit while it
// runs (another program takes the exclusive lock between two of its turns),
// takes in what the program saves meanwhile, and stops for a compaction.
TEST_F(Maintenance, TheFileCheckHoldsNoLockAndStopsForACompaction)
{
    QStringList reports;
    dm.fileCheck.start(dm.mainADOC, kKey, [&](const QString& verdict) { reports << verdict; });
    QCoreApplication::processEvents();
    {
        Database other;
        other.open(live, kKey);
        EXPECT_NO_THROW(other.exec(u"begin exclusive"_s));
        EXPECT_NO_THROW(other.exec(u"commit"_s));
    }
    // Changes pages while the check may be under way. The empty report list below means that an
    // ordinary save is not mistaken for damage.
    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 3 = 0"_s);
    dm.fileCheck.wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dm.fileCheck.running());
    EXPECT_EQ(reports, QStringList{});

    dm.fileCheck.start(dm.mainADOC, kKey, [&](const QString& verdict) { reports << verdict; });
    // If the second check were not running at this point, the compaction would have nothing to
    // stop and the test would show nothing.
    ASSERT_TRUE(dm.fileCheck.running());
    ::Maintenance::compact(dm, kKey);
    EXPECT_FALSE(dm.fileCheck.running());
    // Delivers anything the stopped check may have queued, so that a late verdict would show up in
    // the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, QStringList{});
    expectConnectionWorks();
}

// Power goes right after each one reports done: what it reported is on the
// disk (the new file synced before its rename, the folder after it).
TEST_F(Maintenance, BackupRestoreAndCompactionAreOnTheDiskWhenTheyReportDone)
{
    const QString backups = folder(u"backup"_s);
    const QString target = QDir(backups).filePath(u"kelv.qxb"_s);
    const auto backedUp = harness::tableDigests(dm.mainADOC);
    {
        harness::PowerCut disk(backups);
        ::Maintenance::backup(dm.mainADOC, target, kKey);
        disk.cut();
        disk.restoreDisk();
    }
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});
    {
        SCOPED_TRACE("backup");
        EXPECT_NO_THROW(::Maintenance::checkDatabase(target, kKey));
        Database copy;
        copy.open(target, kKey);
        EXPECT_EQ(harness::tableDigests(copy), backedUp);
    }

    dm.mainADOC.exec(u"delete from [学员交费记录]"_s);
    const QByteArray replaced = harness::fileDigest(live);
    {
        SCOPED_TRACE("restore");
        harness::PowerCut disk(dataDir);
        // Opens the connection anew once the simulated disk is in place, so the live file is
        // opened under it and not before.
        dm.closeConnection();
        dm.mainADOC.open(live, kKey);
        {
            ::Maintenance::RestoreCandidate candidate(dm.mainADOC, target, kKey);
            candidate.commit(dm, kKey);
        }
        disk.cut();
        // The connection is closed after the cut and before the disk is put back, so no open
        // handle spans the change of files. Anything that closing writes comes too late to count
        // for the restore.
        dm.closeConnection();
        disk.restoreDisk();
        // The restore's own folder lock may come back from the cut: it is
        // stale then (its process gone), and the next start takes it over.
        QStringList files = dataFiles();
        // Whether the lock survives the cut is left open, so it is taken out before the listing is
        // compared.
        files.removeAll(u"kelv.qxd.lock"_s);
        // Here the process that left it still runs: the lock goes by hand.
        QFile::remove(FolderLock::lockPath(live));
        EXPECT_EQ(files, (QStringList{u"kelv.qxd"_s, u"kelv.qxd.bak"_s}));
        EXPECT_EQ(harness::fileDigest(::Maintenance::previousFile(live)), replaced);
        dm.mainADOC.open(live, kKey);
        EXPECT_EQ(harness::tableDigests(dm.mainADOC), backedUp);
    }

    dm.mainADOC.exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    const auto compacted = harness::tableDigests(dm.mainADOC);
    // Taken before the compaction. A smaller file after the cut proves that the compacted one, not
    // the file it replaced, is on the disk.
    const qint64 size = QFileInfo(live).size();
    {
        SCOPED_TRACE("compaction");
        harness::PowerCut disk(dataDir);
        dm.closeConnection();
        dm.mainADOC.open(live, kKey);
        ::Maintenance::compact(dm, kKey);
        disk.cut();
        dm.closeConnection();
        disk.restoreDisk();
        EXPECT_LT(QFileInfo(live).size(), size);
        // Runs while the module's connection is closed; it is opened again only afterwards, to
        // compare the rows.
        EXPECT_NO_THROW(::Maintenance::checkDatabase(live, kKey));
        dm.mainADOC.open(live, kKey);
        EXPECT_EQ(harness::tableDigests(dm.mainADOC), compacted);
    }
}

} // namespace
