/*
 * Checks the upgrade of a database file that lacks the side tables, and the preferences kept in
 * one of those tables. The fixture fills a new database with a few rows and drops the side tables;
 * the upgrade must then copy the file, add the tables and leave the old rows alone. The clock is
 * fixed before each upgrade test because both the copy's name and the audit row's time are
 * compared with it.
 */
#include "rules/admin/upgrade.h"
#include "rules/admin/audit.h"
#include "rules/admin/preferences.h"
#include "core/clock.h"
#include "data/schema.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/tempdb.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = QString::fromLatin1(harness::kTestKey);

// A file as the earlier version made it: the same tables and rows, no side tables.
void makeOlder(harness::TempDatabase& t)
{
    // One course, student and enrolment, so that the digests compared later cover tables that hold
    // rows.
    school::addCourse(t.db, {u"K01"_s, u"钢琴"_s, 10});
    school::addStudent(t.db, {u"0001"_s, u"张三"_s});
    school::enrol(t.db, u"0001"_s, u"张三"_s, {u"K01"_s, u"钢琴"_s, 10}, 4);
    // The names come from the schema's own list, so a side table added there is dropped here too.
    for (const Schema::Table& table : Schema::sideTables())
        t.db.exec(u"drop table [%1]"_s.arg(QString::fromUtf8(table.name)));
}

class Upgrade : public ::testing::Test {
protected:
    // A member of the fixture, so each test upgrades a database of its own.
    harness::TempDatabase t;
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(9, 0, 0)));
        makeOlder(t);
    }
    // The fixed time is shared by the whole process; without this, later tests would run with it
    // as well.
    void TearDown() override { Clock::setFixed({}); }
};

TEST_F(Upgrade, AnOlderFileIsCopiedThenGainsTheSideTablesAndKeepsEveryRow)
{
    // Taken before the run: these digests are the measure both for the upgraded file and for the
    // copy.
    const auto before = harness::tableDigests(t.db);
    ASSERT_FALSE(Schema::missingSideTables(t.db).isEmpty());

    EXPECT_TRUE(SchemaUpgrade::run(t.db, kKey));
    EXPECT_TRUE(Schema::missingSideTables(t.db).isEmpty());
    const auto after = harness::tableDigests(t.db);
    // Walks the old tables, not the new ones, since the side tables added by the run have no
    // earlier digest to compare with.
    for (const auto& [table, digest] : before) {
        SCOPED_TRACE(table);
        EXPECT_EQ(after.at(table), digest);
    }
    EXPECT_EQ(Preferences::value(t.db, Preferences::kDoubleSwipeSeconds), 60);

    // The earlier version's file, as it was, beside the upgraded one.
    const QString copy = SchemaUpgrade::copyBeside(t.path, Clock::now());
    // The fixed time 2026-12-21 09:00:00 becomes "20261221-090000" in the name.
    EXPECT_EQ(QFileInfo(copy).fileName(), u"kelv-升级前-20261221-090000.qxd"_s);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(t.path).absolutePath());
    Database old;
    old.open(copy, kKey);
    // The whole maps are compared here, so the copy must not hold any table that the older file
    // lacked: it has to be taken before the first table is added.
    EXPECT_EQ(harness::tableDigests(old), before);

    // Up to date: neither written nor copied again.
    QFile::remove(copy);
    // The clock stands still, so a second copy would get the same name. The first one is removed
    // above so that its reappearing would show.
    const QByteArray file = harness::fileDigest(t.path);
    EXPECT_FALSE(SchemaUpgrade::run(t.db, kKey));
    EXPECT_EQ(harness::fileDigest(t.path), file);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(Upgrade, AnOlderFileGainsAnEmptyAuditTrailThatTakesRows)
{
    ASSERT_TRUE(Schema::missingSideTables(t.db).contains(u"操作日志"_s));
    ASSERT_TRUE(SchemaUpgrade::run(t.db, kKey));
    EXPECT_EQ(school::count(t.db, u"select count(*) from [操作日志]"_s), 0);
    EXPECT_EQ(school::count(t.db, u"select count(*) from sqlite_master where type='index' and tbl_name='操作日志'"_s), 2);
    // The row is checked as stored: the kind Payment is written as 学员交费, and the time is the fixed
    // clock's.
    Audit::record(t.db, Audit::Kind::Payment, u"0001"_s, u"实收金额：100.00"_s, u"超级用户"_s);
    EXPECT_EQ(school::count(t.db, u"select count(*) from [操作日志] where [操作时间]='2026-12-21 09:00:00' and "
                                  "[操作类型]='学员交费' and [学员编号]='0001' and [操作员]='超级用户'"_s),
              1);
}

TEST_F(Upgrade, AFailureAtAnyStatementLeavesTheOlderFileAsItWas)
{
    // The second function runs after each failed attempt and must find side tables still missing;
    // the final attempt goes through, which the check below confirms.
    harness::failEachStatement(
        t.db, [&] { SchemaUpgrade::run(t.db, kKey); }, [&] { EXPECT_FALSE(Schema::missingSideTables(t.db).isEmpty()); });
    EXPECT_TRUE(Schema::missingSideTables(t.db).isEmpty());
}

TEST(Preferences, AValueNeverSavedOrUnreadableIsTheDefault)
{
    harness::TempDatabase t;
    const QString key = Preferences::kDoubleSwipeSeconds;
    struct Case {
        const char* stored; // nullptr: no row
        int read;
    };
    // Zero is a value of its own and is not replaced by the default. Text that is no number, an
    // empty text, -1 and 3601 all read as 60.
    for (const Case& c : {Case{nullptr, 60}, Case{"15", 15}, Case{"0", 0}, Case{"abc", 60}, Case{"-1", 60},
                          Case{"3601", 60}, Case{"", 60}}) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Leaves at most one row for the key, and none in the first case.
        t.db.exec(u"delete from [系统设置]"_s);
        if (c.stored)
            t.db.exec(u"insert into [系统设置] ([设置项],[设置值]) values (:k, :v)"_s,
                      {{u"k"_s, key}, {u"v"_s, QString::fromLatin1(c.stored)}});
        EXPECT_EQ(Preferences::value(t.db, key), c.read);
    }
}

TEST(Preferences, SavingReplacesTheValueAndRefusesWhatIsOutOfRangeBeforeWriting)
{
    harness::TempDatabase t;
    const QString key = Preferences::kDoubleSwipeSeconds;
    Preferences::save(t.db, {{key, 30}});
    // The second save of the same key must replace the first: the value is 45 and the table still
    // has one row.
    Preferences::save(t.db, {{key, 45}});
    EXPECT_EQ(Preferences::value(t.db, key), 45);
    EXPECT_EQ(t.db.scalar(u"select count(*) from [系统设置]"_s).toInt(), 1);

    for (const QHash<QString, int>& bad :
         {QHash<QString, int>{{key, 3601}}, QHash<QString, int>{{key, -1}}, QHash<QString, int>{{u"没有这一项"_s, 1}}}) {
        EXPECT_THROW(Preferences::save(t.db, bad), std::invalid_argument);
        // Still 45 after each refusal, so the exception has to come before anything is stored.
        EXPECT_EQ(Preferences::value(t.db, key), 45);
    }
}

} // namespace
