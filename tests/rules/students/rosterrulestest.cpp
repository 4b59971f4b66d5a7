/*
 * Checks the rules that delete a student, move one to another number and build the roster's
 * advanced filter. The fixture gives two students rows in the same tables but in different
 * amounts, so a count per table shows whose rows were touched. Delete and renumber each run once
 * normally and once with a forced failure at each statement in turn. The filter test needs no
 * database and compares plain strings.
 */
#include "rules/students/rosterrules.h"
#include "rules/students/pinyin.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using RosterRules::Criterion;
using RosterRules::Renumber;

namespace {

// Only the number can be bound as a parameter; a table name can't, so it is pasted into the SQL
// between brackets.
qint64 count(Database& db, const QString& table, const QString& number)
{
    return Values::asInt(
        db.scalar(u"select count(*) from [%1] where [学员编号]=:xybh"_s.arg(table), {{u"xybh"_s, number}}));
}

// The student's pinyin goes and moves with them too.
const QStringList kAllTables = RosterRules::studentTables() + QStringList{u"学员基本信息"_s, u"学员拼音"_s};

} // namespace

class Roster : public ::testing::Test {
protected:
    harness::TempDatabase t;
    // Refers into t, so it has to stay declared after it: members are initialised in declaration
    // order.
    Database& db = t.db;

    void SetUp() override
    {
        // 0005 has two rows in every dependent table, 0006 one.
        for (const auto& [no, rows] : {std::pair{u"0005"_s, 2}, std::pair{u"0006"_s, 1}}) {
            const Params p{{u"no"_s, no}, {u"at"_s, QDate(2025, 3, 1)}};
            db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values (:no,'某','正常')"_s, p);
            db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values (:no,'好')"_s, p);
            // These first three tables get one row per student whatever rows says; the loop below
            // fills the others.
            Pinyin::save(db, no, u"某"_s);
            for (int i = 0; i < rows; ++i) {
                db.exec(u"insert into [事件提醒] ([学员编号],[提醒类型],[提醒时间],[提醒内容]) values (:no,'每天','08:00:00','x')"_s,
                        p);
                db.exec(u"insert into [学员交费记录] ([学员编号],[交费日期]) values (:no,:at)"_s, p);
                db.exec(u"insert into [学员课程] ([学员编号],[课程编号]) values (:no,'K1')"_s, p);
                db.exec(u"insert into [学员请假] ([学员编号],[开始日期]) values (:no,:at)"_s, p);
                db.exec(u"insert into [学员上课登记] ([学员编号],[登记时间]) values (:no,:at)"_s, p);
                db.exec(u"insert into [收据] ([学员编号],[交费日期]) values (:no,:at)"_s, p);
                db.exec(u"insert into [收据明细] ([学员编号],[课程名称]) values (:no,'钢琴')"_s, p);
            }
        }
        // A work table keeps its rows: screens rebuild those.
        db.exec(u"insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) values ('0005','某',2)"_s);
    }
};

TEST_F(Roster, DeleteRemovesTheStudentFromEveryTableAndNobodyElse)
{
    RosterRules::deleteStudent(db, u"0005"_s);
    for (const QString& table : kAllTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(count(db, table, u"0005"_s), 0);
        // 0006 started with exactly one row in each of these tables, so 1 means its data was left
        // alone.
        EXPECT_EQ(count(db, table, u"0006"_s), 1);
    }
    EXPECT_EQ(count(db, u"学员上课汇总"_s, u"0005"_s), 1);
}

TEST_F(Roster, DeleteThatFailsAtAnyStatementDeletesNothing)
{
    // The helper lets each statement fail in turn until a run gets through, and returns how many
    // there were.
    const int statements = harness::failEachStatement(db, [&] { RosterRules::deleteStudent(db, u"0005"_s); });
    // A lower bound shows that the deletes really passed through the failing harness.
    EXPECT_GE(statements, 7);
    // The last run went through.
    for (const QString& table : kAllTables)
        EXPECT_EQ(count(db, table, u"0005"_s), 0) << table.toStdString();
}

TEST_F(Roster, RenumberMovesEveryRowToTheNewNumber)
{
    // The blanks around 0105 are deliberate: the rows are looked up below as 0105, so the number
    // must be trimmed before it is stored.
    ASSERT_EQ(RosterRules::renumberStudent(db, u"0005"_s, u" 0105 "_s), Renumber::Done);
    for (const QString& table : kAllTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(count(db, table, u"0005"_s), 0);
        // The basic data, study record and pinyin hold one row per student; the other tables got
        // two for 0005.
        const qint64 expected = (table == u"学员基本信息"_s || table == u"学员学习情况"_s || table == u"学员拼音"_s) ? 1
                                                                                                                     : 2;
        EXPECT_EQ(count(db, table, u"0105"_s), expected);
        EXPECT_EQ(count(db, table, u"0006"_s), 1);
    }
    // Work tables keep the old number until they are rebuilt.
    EXPECT_EQ(count(db, u"学员上课汇总"_s, u"0005"_s), 1);
}

TEST_F(Roster, RenumberIsRefusedForAnEmptyOrTakenNumber)
{
    // Digests of the tables are compared after all three refusals, so a refusal that wrote
    // anything would show.
    const auto before = harness::tableDigests(db);
    // Three blanks count as empty, because the check applies to the trimmed number.
    EXPECT_EQ(RosterRules::renumberStudent(db, u"0005"_s, u"   "_s), Renumber::EmptyNumber);
    EXPECT_EQ(RosterRules::renumberStudent(db, u"0005"_s, u"0006"_s), Renumber::NumberTaken);
    // A student's own number counts as taken as well; renumbering to the same value is not a
    // silent success.
    EXPECT_EQ(RosterRules::renumberStudent(db, u"0005"_s, u"0005"_s), Renumber::NumberTaken);
    EXPECT_EQ(harness::tableDigests(db), before);
}

TEST_F(Roster, RenumberThatFailsAtAnyStatementLeavesEveryRowOnTheOldNumber)
{
    const int statements = harness::failEachStatement(db,
                                                      [&] { RosterRules::renumberStudent(db, u"0005"_s, u"0105"_s); });
    EXPECT_GE(statements, 8);
    // After the final, successful run nothing is left under 0005.
    for (const QString& table : kAllTables)
        EXPECT_EQ(count(db, table, u"0005"_s), 0) << table.toStdString();
}

// Contains becomes like '*text*', the bounds become >= and <=, and the pieces are joined by and.
// Quotes in the text are doubled, so a value that is a single quote ends up as four in a row.
TEST(AdvancedFilter, JoinsThePiecesInOrderAndQuotesTheText)
{
    using T = Criterion::Test;
    struct Case {
        const char* what;
        QList<Criterion> criteria;
        // Empty when there are no criteria, so no filter text is made up.
        QString expected;
    };
    // clang-format off
    const QList<Case> cases = {
        {"nothing ticked", {}, {}},
        {"the example",
         {{u"学员姓名"_s, T::Contains, u"王"_s},
          {u"学员性别"_s, T::Equals, u"女"_s},
          {u"入学时间"_s, T::AtLeast, u"2005-01-01"_s},
          {u"入学时间"_s, T::AtMost, u"2005-12-31"_s}},
         u"[学员姓名] like '*王*' and [学员性别]='女' and [入学时间]>='2005-01-01' and [入学时间]<='2005-12-31'"_s},
        {"one bound only", {{u"学员生日"_s, T::AtMost, u"2010-06-30"_s}}, u"[学员生日]<='2010-06-30'"_s},
        {"status alone", {{u"学员状态"_s, T::Equals, u"已毕业"_s}}, u"[学员状态]='已毕业'"_s},
        {"a quote", {{u"学员姓名"_s, T::Contains, u"O'Neil"_s}, {u"报名途径"_s, T::Equals, u"'"_s}},
         u"[学员姓名] like '*O''Neil*' and [报名途径]=''''"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RosterRules::advancedFilter(c.criteria), c.expected);
    }
}
