/*
 * Runs backup and restore from the main menu on real database files and checks the files, the
 * tables and the main form afterwards. A backup has two stages: the copy is made and reported
 * while the dialog is open, and kelvraDMForm->fileCheck then checks every page, so tests wait for
 * it before they look at the folder. A restore refuses an unsuitable file, asks, replaces the live
 * file while keeping the old one beside it, and records itself in the audit trail. File digests
 * show whether a file kept its bytes, table digests whether two databases hold the same rows. The
 * last test restarts the program several times to follow the automatic backup made at closing.
 */
#include "screens/admin/databackup.h"
#include "screens/admin/datarestore.h"
#include "screens/admin/selectdirecory.h"
#include "screens/admin/userinfo.h"
#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "data/schema.h"
#include "app/startup.h"
#include "core/clock.h"
#include "rules/admin/audit.h"
#include "rules/admin/preferences.h"
#include "widgets/choosers.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class BackupRestore : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript modal;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Database& db = sys.db();
        // One student with one course and one attendance, which gives the main form something to
        // show and lets a lost or an added student be seen in a count.
        db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values ('000001','张三','正常')"_s);
        db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[有效次数]) "
                "values ('000001','张三','K01','钢琴',8)"_s);
        db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                "values ('000001','张三','2026-11-01 09:00:00','K01','钢琴')"_s);
    }
    void TearDown() override { Choosers::setHandler({}); }

    QString live() const { return sys.settings.databasePath(); }
    QString backups() const { return QDir(sys.settings.exeDir).filePath(u"backup"_s); }
    // Looks the student up as a user would, with Enter in the search box. Tests call it before a
    // restore, so that they can see whether the panel was kept or emptied.
    void showStudent()
    {
        mainForm->Edit1->setText(u"000001"_s);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
        ASSERT_EQ(mainForm->Label13->text(), u"000001"_s);
        ASSERT_EQ(mainForm->DBGrid1->model()->rowCount(), 1);
    }
    void expectPanelEmpty()
    {
        EXPECT_TRUE(mainForm->Label13->text().isEmpty());
        EXPECT_TRUE(mainForm->Edit1->text().isEmpty());
        EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 0);
        EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 0);
        // The rows are gone but the columns stay: the grid is emptied, not stripped.
        EXPECT_GT(mainForm->DBGrid1->model()->columnCount(), 0);
    }
    // Opens 数据备份; the box keeps what `fill` leaves in it, then 备份 is pressed.
    void backUp(const std::function<void()>& fill = {})
    {
        modal.then([=, this](QDialog* d) {
            EXPECT_EQ(d, backupForm);
            // Checked before `fill` runs: the box opens on the default folder on each backup.
            EXPECT_EQ(backupForm->Edit1->text(), backups());
            // A default std::function is empty and tests as false, so a plain backUp() keeps the
            // default folder.
            if (fill)
                fill();
            backupForm->BitBtn1->click();
            return d->result();
        });
        mainForm->N20->trigger();
    }
    // `confirm` is the answer to the question whether to overwrite the current data, and it is
    // queued before the dialog opens. A null path leaves the box as it opened; any other string,
    // even an empty one, is put into it.
    int restore(const QString& path, bool confirm)
    {
        if (confirm)
            sys.messages.answer(QMessageBox::Ok);
        else
            sys.messages.answer(QMessageBox::Cancel);
        modal.then([=, this](QDialog* d) {
            EXPECT_EQ(d, restoreForm);
            EXPECT_EQ(restoreForm->Edit1->text(), backups());
            if (!path.isNull())
                restoreForm->Edit1->setText(path);
            restoreForm->BitBtn1->click();
            return d->result();
        });
        mainForm->N21->trigger();
        return modal.shown();
    }
    qint64 students() { return Values::asInt(sys.db().scalar(u"select count(*) from [学员基本信息]"_s)); }
};

TEST_F(BackupRestore, BackupGoesToTheDefaultFolderAndOverwrites)
{
    backUp();
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经备份数据成功！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(backupForm->result(), QDialog::Accepted);
    // The backup used ysgcForm, as its title shows, and has to hide it again when it is done.
    EXPECT_FALSE(ysgcForm->isVisible());
    EXPECT_EQ(ysgcForm->windowTitle(), u"备份数据"_s);
    const QString file = QDir(backups()).filePath(u"kelv.qxb"_s);
    const QByteArray first = harness::fileDigest(file);
    // An empty digest would differ from any real one, so the comparison after the second backup
    // would prove nothing.
    ASSERT_FALSE(first.isEmpty());

    // Changes the live data, so the second backup cannot equal the first.
    sys.db().exec(u"delete from [学员上课登记]"_s);
    backUp();
    EXPECT_NE(harness::fileDigest(file), first);
    Database copy;
    // The copy opens with the same key as the live database.
    copy.open(file, sys.settings.key);
    // Tables are compared and not files: two databases can hold the same rows in different bytes.
    EXPECT_EQ(harness::tableDigests(copy), harness::tableDigests(sys.db()));
    // The first backup is kept until the check of every page of the second has passed.
    kelvraDMForm->fileCheck.wait();
    // The check runs apart from this thread; this lets whatever it posted here run before the
    // folder is read.
    QCoreApplication::processEvents();
    // Only the finished backup is left, with no partial copy and no earlier one beside it.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经备份数据成功！"_s);
}

// The check of every page comes after the screen has closed: a copy that
// fails it is told with its path, and the backup made before it stays.
TEST_F(BackupRestore, ABackupThatFailsTheCheckOfEveryPageIsToldAndTheOneBeforeStays)
{
    // 2000 rows of 44 characters each make a file of many pages, so damage far from its start is
    // possible. One transaction spares a commit for each row.
    sys.db().transaction([&] {
        for (int i = 0; i < 2000; ++i)
            sys.db().exec(
                u"insert into [学员上课登记] ([学员编号],[课程名称],[登记时间]) values (:no, :kc, '2026-01-05 09:00:00')"_s,
                {{u"no"_s, QString::number(100000 + i)}, {u"kc"_s, u"钢琴提高班（周六上午）"_s.repeated(4)}});
    });
    backUp();
    // The first backup has to be through its own check before it can stand as the one that must be
    // kept.
    kelvraDMForm->fileCheck.wait();
    QCoreApplication::processEvents();
    const QString file = QDir(backups()).filePath(u"kelv.qxb"_s);
    const QByteArray first = harness::fileDigest(file);
    ASSERT_FALSE(first.isEmpty());

    // Makes the second copy differ from the first, so the equal digest at the end can only mean
    // that the first backup is the one in place.
    sys.db().exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    Maintenance::setStepHook([&](const QString& step) {
        if (step != u"copied"_s)
            return;
        // At this step the copy still has its temporary name ending in .part and has not taken the
        // place of the earlier backup.
        for (const QString& name : QDir(backups()).entryList({u"kelv.qxb.*.part"_s}, QDir::Files)) {
            QFile f(QDir(backups()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Writes 64 bytes three quarters into the file; in one of 400,000 bytes that is from
            // byte 300,000. Size and beginning stay as they were, so the copy still passes as made
            // and only the check of every page finds the damage.
            f.seek(f.size() * 3 / 4);
            f.write(QByteArray(64, 'x'));
        }
    });
    backUp();
    // Taken out again so that no later backup is damaged; the hook also refers to variables of
    // this test.
    Maintenance::setStepHook({});
    // The success is told first, since the screen does not wait for the check. The error follows
    // once the check is done.
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经备份数据成功！"_s);
    kelvraDMForm->fileCheck.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(sys.messages.lastText().contains(QDir::toNativeSeparators(file)))
        << sys.messages.lastText().toStdString();
    EXPECT_EQ(harness::fileDigest(file), first);
    // The damaged copy was removed and not left beside the good one.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files), QStringList{u"kelv.qxb"_s});
}

TEST_F(BackupRestore, AMissingFolderIsNamedAndNothingIsReportedAsDone)
{
    const QString missing = QDir(sys.settings.exeDir).filePath(u"没有的文件夹"_s);
    backUp([&] { backupForm->Edit1->setText(missing); });
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(missing)) << sys.messages.lastText().toStdString();
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_NE(backupForm->result(), QDialog::Accepted);
    // A backup does not create the folder it was told to use.
    EXPECT_FALSE(QDir(missing).exists());
}

TEST_F(BackupRestore, TheFolderChooserPutsItsFolderInTheBox)
{
    const QString chosen = QDir(sys.settings.exeDir).filePath(u"外置硬盘"_s);
    // The chooser selects a folder that exists, so it is made before the dialog opens.
    QDir().mkpath(chosen);
    // The chooser opens from within the backup dialog, so its steps are queued here, each time
    // right before the click that opens it.
    modal.then([&](QDialog* d) {
        // 取消 keeps the box.
        modal.then([this](QDialog* c) {
            EXPECT_EQ(c, selctdirectoryForm);
            // The chooser starts at the folder that stands in the box.
            EXPECT_EQ(selctdirectoryForm->selectedPath(), backups());
            selctdirectoryForm->BitBtn2->click();
            return c->result();
        });
        backupForm->BitBtn2->click();
        EXPECT_EQ(backupForm->Edit1->text(), backups());
        modal.then([&](QDialog* c) {
            EXPECT_TRUE(selctdirectoryForm->select(chosen));
            selctdirectoryForm->BitBtn1->click();
            return c->result();
        });
        backupForm->BitBtn2->click();
        EXPECT_EQ(backupForm->Edit1->text(), chosen);
        // The backup is then made without typing anything, and the file must land in the chosen
        // folder.
        backupForm->BitBtn1->click();
        return d->result();
    });
    mainForm->N20->trigger();
    EXPECT_TRUE(QFile::exists(QDir(chosen).filePath(u"kelv.qxb"_s)));
}

TEST_F(BackupRestore, RestoreRefusesWhatIsNotABackupWithoutAskingAndChangesNothing)
{
    backUp();
    QDir().mkpath(backups());
    // Has the extension of a backup but not its contents, so the name alone must not be enough.
    const QString text = QDir(backups()).filePath(u"notes.qxb"_s);
    {
        // The block closes the file, so its text is on disk before the restore reads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("这只是一个文本文件\n");
    }
    showStudent();
    const QByteArray liveBytes = harness::fileDigest(live());
    const struct {
        const char* what;
        // Null leaves the box as it opens, on the folder itself.
        QString path;
        // When empty, the wording is not compared, only that a single error came.
        QString message;
    } cases[] = {
        {"the box as it opens: the folder", QString(), {}},
        {"blanks", u"   "_s, u"还原文件名称不能为空！"_s},
        {"a text file named .qxb", text, {}},
        {"the live file", live(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sys.messages.clear();
        // No answer is queued, because a refusal must come before the question: one message with
        // the error icon and none that asks.
        modal.then([&](QDialog* d) {
            if (!c.path.isNull())
                restoreForm->Edit1->setText(c.path);
            restoreForm->BitBtn1->click();
            // The dialog stays open with the cursor back in the path box.
            EXPECT_EQ(d->focusWidget(), restoreForm->Edit1);
            return d->result();
        });
        mainForm->N21->trigger();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(sys.messages.lastText(), c.message);
        }
        EXPECT_NE(restoreForm->result(), QDialog::Accepted);
        // The live file keeps its bytes, and the student shown on the main form stays there.
        EXPECT_EQ(harness::fileDigest(live()), liveBytes);
        EXPECT_EQ(mainForm->Label13->text(), u"000001"_s);
        EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(students(), 1);
    }
}

TEST_F(BackupRestore, ARestoreAsksFirstThenBringsTheBackupBack)
{
    // Two school names, one before and one after the backup, later tell which database the forms
    // have read.
    sys.db().exec(u"update [用户信息] set [用户名称]='备份时的学校'"_s);
    Audit::record(sys.db(), Audit::Kind::Edit, u"000001"_s, u"备份前"_s, u"李老师"_s);
    backUp();
    const QString file = QDir(backups()).filePath(u"kelv.qxb"_s);
    // The audit trail is left out because the restore adds a row of its own there, so that table
    // cannot match.
    const auto backedUp = harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s);
    // Written after the backup, so this row has to disappear with the restore.
    Audit::record(sys.db(), Audit::Kind::Edit, u"000001"_s, u"备份后"_s, u"李老师"_s);

    // Work after the backup: another student, another school name.
    sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values ('000002','李四','正常')"_s);
    sys.db().exec(u"update [用户信息] set [用户名称]='现在的学校'"_s);
    // Brings the form up to the newer name; otherwise the old name found at the end could simply
    // have been there all along.
    userinfoForm->readSchoolName();
    showStudent();
    // Taken after the last change, to recognise the replaced file later.
    const QByteArray current = harness::fileDigest(live());

    // The file comes from the file chooser, which opens in the backup folder.
    Choosers::setHandler([&](Choosers::Kind kind, const QString&) {
        EXPECT_EQ(kind, Choosers::Kind::OpenFile);
        return file;
    });
    // This opening only picks the file and leaves without restoring; the check below reads what
    // the chooser put in the box.
    modal.then([](QDialog* d) {
        restoreForm->BitBtn2->click();
        return d->result();
    });
    mainForm->N21->trigger();
    EXPECT_EQ(restoreForm->Edit1->text(), file);

    // Cancel at the question: nothing changes.
    sys.messages.clear();
    restore(file, false);
    // The question alone: after Cancel there is no report of a success or of an error.
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.last().caption, u"数据恢复"_s);
    EXPECT_EQ(sys.messages.lastText(), u"恢复数据将用所选备份覆盖当前的全部数据，确定继续吗？"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(sys.messages.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(harness::fileDigest(live()), current);
    EXPECT_EQ(mainForm->Label13->text(), u"000001"_s);

    sys.messages.clear();
    restore(file, true);
    // The question and then the success.
    ASSERT_EQ(sys.messages.count(), 2);
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经恢复数据成功！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(restoreForm->result(), QDialog::Accepted);
    // The backup's rows; its audit trail then says who restored which backup.
    EXPECT_EQ(harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s), backedUp);
    // An existing dataset is borrowed for the query and closed again afterwards.
    Dataset& log = kelvraDMForm->ADOQ_change;
    log.openSql(u"select [操作员],[操作类型],[内容] from [操作日志] order by [编号]"_s);
    QStringList rows;
    for (log.first(); !log.eof(); log.next())
        rows << log.asString(u"操作员"_s) + u"/"_s + log.asString(u"操作类型"_s) + u"/"_s + log.asString(u"内容"_s);
    log.close();
    // 备份前 came back with the backup and 备份后 is gone, since it was written only to the replaced
    // file. The restore's own row comes last and names both the backup used and the file kept.
    EXPECT_EQ(rows,
              (QStringList{u"李老师/修改学员/备份前"_s,
                           u"超级用户/数据恢复/恢复备份："_s + QDir::toNativeSeparators(file) + u"；原数据文件保存为："_s
                               + QDir::toNativeSeparators(Maintenance::previousFile(live()))}));
    EXPECT_EQ(students(), 1);
    expectPanelEmpty();
    // The school of the restored file, at once; the replaced file kept beside it.
    EXPECT_EQ(userinfoForm->SchoolName, u"备份时的学校"_s);
    EXPECT_EQ(mainForm->statusPanel(2), u" 本软件使用单位：备份时的学校"_s);
    // Byte for byte the database as it was before the restore, so the work done since the backup
    // is still at hand.
    EXPECT_EQ(harness::fileDigest(Maintenance::previousFile(live())), current);

    // Every screen reads the restored file: the student added after the backup is gone.
    mainForm->Edit1->setText(u"000002"_s);
    QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    EXPECT_TRUE(mainForm->Label13->text().isEmpty());
}

// A backup made before the audit trail: the restore upgrades it and its
// trail starts with the restore.
TEST_F(BackupRestore, AnOlderBackupGainsTheAuditTrailAndItsFirstRowIsTheRestore)
{
    // Its row goes when the tables are dropped below, so that the trail can start with the
    // restore.
    Audit::record(sys.db(), Audit::Kind::Edit, u"000001"_s, u"备份前"_s);
    backUp();
    // The backup's own check first: it would take an altered copy for a damaged one.
    kelvraDMForm->fileCheck.wait();
    const QString file = QDir(backups()).filePath(u"kelv.qxb"_s);
    {
        // The block closes this database before the restore opens the same file.
        Database older;
        older.open(file, sys.settings.key);
        // Dropping the side tables, the audit trail among them, gives the file the shape it had
        // before they existed.
        for (const Schema::Table& t : Schema::sideTables())
            older.exec(u"drop table [%1]"_s.arg(QString::fromUtf8(t.name)));
    }
    sys.messages.clear();
    restore(file, true);
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经恢复数据成功！"_s);
    Dataset& log = kelvraDMForm->ADOQ_change;
    log.openSql(u"select [操作员],[操作类型],[学员编号] from [操作日志]"_s);
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.asString(u"操作员"_s), u"超级用户"_s);
    EXPECT_EQ(log.asString(u"操作类型"_s), u"数据恢复"_s);
    // A restore concerns no single student, so its row carries no student number.
    EXPECT_TRUE(log.asString(u"学员编号"_s).isEmpty());
    log.close();
}

} // namespace

namespace {

// What the school sets on 其它设置 happens without anybody remembering: a
// backup when the program closes, a failure told at the next login, and a
// manual backup counts for the reminder.
TEST(AutomaticBackups, AtCloseABackupIsMadeAndAFailureIsToldAtTheNextLogin)
{
    // A fixture of its own, since the program is shut down and started again several times within
    // the test.
    SystemFixture sys;
    ASSERT_TRUE(sys.start());
    sys.login();
    QDir folder(QDir(sys.settings.exeDir).filePath(u"backup"_s));
    // Saved in the database, so the setting still holds after each restart below.
    Preferences::save(sys.db(), {{Preferences::kBackupAtClose, 1}});
    Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(18, 30)));
    // There is no TearDown here; the guard frees the clock even when an assertion leaves the test
    // early.
    const auto release = qScopeGuard([] { Clock::setFixed({}); });

    // Closing the main form asks a question first, and its answer has to be waiting.
    sys.messages.answer(QMessageBox::Ok);
    mainForm->close();
    // The name carries the clock's date and time: 18:30 on 21 December 2026 gives 20261221-1830.
    // The file is there before the shutdown.
    EXPECT_TRUE(folder.exists(u"kelv-20261221-1830.qxb"_s));
    Startup::shutdown();

    // The next close finds the backup folder blocked by a file.
    ASSERT_TRUE(Startup::start(sys.settings));
    sys.login();
    // With the folder gone and a file under its name, the next backup can neither find the folder
    // nor make it.
    ASSERT_TRUE(folder.removeRecursively());
    QFile blocker(folder.path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A day later, so the report of the failure is known by its own date.
    Clock::setFixed(QDateTime(QDate(2026, 12, 22), QTime(18, 30)));
    sys.messages.clear();
    sys.messages.answer(QMessageBox::Ok);
    mainForm->close();
    Startup::shutdown();
    EXPECT_EQ(sys.messages.count(), 1); // the question only: nothing stops the desk at closing

    ASSERT_TRUE(Startup::start(sys.settings));
    // Cleared before the login and not after it, since the failure is told during the login.
    sys.messages.clear();
    sys.login();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(sys.messages.lastText().startsWith(u"2026-12-22 18:30 的自动备份没有成功："_s))
        << sys.messages.lastText();
    // The failure outlived one shutdown to be told. After this second restart it must not come up
    // again.
    Startup::shutdown();
    ASSERT_TRUE(Startup::start(sys.settings));
    sys.messages.clear();
    sys.login();
    EXPECT_EQ(sys.messages.count(), 0); // told once
}

} // namespace
