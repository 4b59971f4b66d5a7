/*
 * Checks automatic and manual backups on temporary databases: the copy itself, which older copies
 * are removed, how a failure is reported, and when a backup is due or overdue. Times are passed in
 * rather than read from a clock, so each test chooses its own now. Preferences and notes live in
 * the database being backed up, so successive calls on one database build on each other and their
 * order matters.
 */
#include "rules/admin/autobackup.h"
#include "rules/admin/preferences.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = QString::fromLatin1(harness::kTestKey);
const QDateTime kNow(QDate(2026, 12, 21), QTime(21, 5, 0));

TEST(AutoBackup, MakesANamedCopyAndKeepsOnlyTheNewestAutomaticOnes)
{
    harness::TempDatabase t;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // With three kept, the new copy pushes out the oldest of the earlier ones, 20261101. The limit
    // covers only names with a date and time, so kelv.qxb and kelv-notes.qxb neither count nor go.
    Preferences::save(t.db, {{Preferences::kBackupsKept, 3}});
    // Earlier automatic backups, the manual one and a file of the school's own.
    const QStringList earlier = {u"kelv-20261101-2100.qxb"_s, u"kelv-20261210-2100.qxb"_s, u"kelv-20261220-2100.qxb"_s};
    for (const QString& name : earlier + QStringList{u"kelv.qxb"_s, u"kelv-notes.qxb"_s}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // An empty string means success; otherwise the reason is returned.
    EXPECT_EQ(AutoBackup::make(t.db, folder.path(), kKey, kNow), QString());
    EXPECT_EQ(AutoBackup::fileName(kNow), u"kelv-20261221-2105.qxb"_s);
    QStringList left = dir.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{u"kelv-20261210-2100.qxb"_s, u"kelv-20261220-2100.qxb"_s, u"kelv-20261221-2105.qxb"_s,
                                 u"kelv-notes.qxb"_s, u"kelv.qxb"_s}));
    // Opening the copy with the key and reading a table shows that it is a usable database, not
    // just a file of the right name.
    Database copy;
    copy.open(dir.filePath(u"kelv-20261221-2105.qxb"_s), kKey);
    EXPECT_EQ(copy.scalar(u"select count(*) from [操作人员]"_s).toInt(), 1);
    EXPECT_EQ(AutoBackup::takeFailure(t.db), QString());
}

TEST(AutoBackup, AFailureIsToldOnceAndTheBackupCountsAsNotMade)
{
    harness::TempDatabase t;
    QTemporaryDir folder;
    // A file where the folder should be.
    const QString blocked = folder.filePath(u"backup"_s);
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The time is kept in minutes after midnight, so 21 * 60 is 21:00 and kNow is five minutes
    // past it.
    Preferences::save(t.db, {{Preferences::kBackupDaily, 1}, {Preferences::kBackupTime, 21 * 60}});

    const QString why = AutoBackup::make(t.db, blocked, kKey, kNow);
    EXPECT_TRUE(why.startsWith(u"2026-12-21 21:05 的自动备份没有成功："_s)) << why;
    // A failed attempt doesn't count as today's backup, so a minute later it is still due.
    EXPECT_TRUE(AutoBackup::dailyDue(t.db, kNow.addSecs(60)));
    // Taking the failure also clears it, so the second call finds nothing.
    EXPECT_EQ(AutoBackup::takeFailure(t.db), why);
    EXPECT_EQ(AutoBackup::takeFailure(t.db), QString());
}

// What counts is whether an automatic backup was made since today's set time, not merely today:
// one from 08:00 doesn't cover 21:00.
TEST(AutoBackup, TheDailyBackupIsDueOnceItsTimeHasComeAndNoneWasMadeToday)
{
    struct Case {
        const char* what;
        bool on;
        const char* lastAutomatic; // "" never
        QTime now;
        bool due;
    };
    // clang-format off
    const Case cases[] = {
        {"off", false, "", QTime(22, 0), false},
        {"before its time", true, "", QTime(20, 59), false},
        {"at its time, never made", true, "", QTime(21, 0), true},
        {"made yesterday", true, "2026-12-20 21:00:00", QTime(21, 30), true},
        {"made today after its time", true, "2026-12-21 21:00:00", QTime(23, 0), false},
        {"made today before its time (at close)", true, "2026-12-21 08:00:00", QTime(21, 0), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDatabase t;
        Preferences::save(t.db, {{Preferences::kBackupDaily, c.on ? 1 : 0}, {Preferences::kBackupTime, 21 * 60}});
        // For the never case the note is left unwritten rather than stored empty.
        if (*c.lastAutomatic)
            Preferences::setNote(t.db, u"上次自动备份时间"_s, QString::fromLatin1(c.lastAutomatic));
        EXPECT_EQ(AutoBackup::dailyDue(t.db, QDateTime(kNow.date(), c.now)), c.due);
    }
}

TEST(AutoBackup, TheReminderSaysHowLongAgoTheLastBackupWasWhenTooLong)
{
    harness::TempDatabase t;
    const QDate today = kNow.date();
    // Never backed up: counted from the first day it was asked.
    EXPECT_EQ(AutoBackup::overdue(t.db, today.addDays(-10)), std::nullopt);
    // The first call, ten days back, started the count. This one is 7 days later and within the
    // limit; the next is 10 days later and reports -1, which stands for never backed up.
    EXPECT_EQ(AutoBackup::overdue(t.db, today.addDays(-3)), std::nullopt);
    EXPECT_EQ(AutoBackup::overdue(t.db, today), std::optional<int>(-1));
    EXPECT_EQ(AutoBackup::overdueText(-1), u"本系统的数据还没有备份过，请及时备份数据！"_s);

    QTemporaryDir folder;
    const QString target = folder.filePath(u"kelv.qxb"_s);
    AutoBackup::byHand(t.db, target, kKey, QDateTime(today.addDays(-7), QTime(9, 0)));
    EXPECT_EQ(AutoBackup::overdue(t.db, today), std::nullopt); // 7 days allowed
    // The copy holds its own note: restored, it knows when it was made.
    {
        Database copy;
        copy.open(target, kKey);
        // The copy was made 7 days before today, so a day later its own note says 8.
        EXPECT_EQ(AutoBackup::overdue(copy, today.addDays(1)), std::optional<int>(8));
    }
    // A copy that fails leaves the note as it was.
    EXPECT_ANY_THROW(
        AutoBackup::byHand(t.db, folder.filePath(u"no/such/folder/kelv.qxb"_s), kKey, QDateTime(today, QTime(9, 0))));
    // Had the failed copy been noted, this would be 1 day and not overdue.
    EXPECT_EQ(AutoBackup::overdue(t.db, today.addDays(1)), std::optional<int>(8));
    AutoBackup::byHand(t.db, target, kKey, QDateTime(today.addDays(-8), QTime(9, 0)));
    EXPECT_EQ(AutoBackup::overdue(t.db, today), std::optional<int>(8));
    EXPECT_EQ(AutoBackup::overdueText(8), u"距上次备份数据已经8天，请及时备份数据！"_s);
    // Zero days turns the reminder off, although the last backup is still 8 days old.
    Preferences::save(t.db, {{Preferences::kBackupRemindDays, 0}});
    EXPECT_EQ(AutoBackup::overdue(t.db, today), std::nullopt);
}

} // namespace
