/*
 * Fills temporary databases through fillDemoData and checks the resulting rows with SQL. The first
 * test compares digests of three separate databases to show that the rows follow from the seed.
 * The later tests share one larger school, which the fixture fills once before the first of them
 * and drops after the last, so they may only read it. Many checks count offending rows and expect
 * none; the counts expected to be above zero beside them make sure there was something to find.
 */
#include "demodata.h"

#include "data/engine.h"
#include "data/schema.h"
#include "support/tempdb.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using harness::TempDatabase;

namespace {

// Fixed, so that the rows don't change with the calendar. The "after today" query below spells out
// the following midnight as text, so the two dates must be changed together.
const QDate kToday(2025, 3, 15);

DemoOptions options(quint32 seed, int students, int checkins)
{
    DemoOptions o;
    o.seed = seed;
    o.students = students;
    o.checkinsPerStudent = checkins;
    o.today = kToday;
    return o;
}

// Every table's rows, ordered by all their columns. Password hashes are
// salted afresh each time and are left out.
QByteArray digest(Database& db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const Schema::Table& t : Schema::tables()) {
        const QString table = QString::fromUtf8(t.name);
        QStringList cols;
        for (const Schema::Column& c : t.columns)
            if (!(table == QStringLiteral("操作人员") && QString::fromUtf8(c.name) == QStringLiteral("操作密码")))
                cols << QStringLiteral("[%1]").arg(QString::fromUtf8(c.name));
        const QString list = cols.join(QLatin1Char(','));
        // The same list selects and sorts, so rows that tie are equal in everything hashed and the
        // digest doesn't depend on the order in which rows were stored.
        Statement* s = db.prepare(QStringLiteral("select %1 from [%2] order by %1").arg(list, table));
        StatementScope scope(s);
        h.addData(table.toUtf8());
        while (s->step()) {
            for (int i = 0; i < int(cols.size()); ++i) {
                // The kind goes in before the value, since the bytes alone could make a null look
                // like an empty text, or the number 7 like the text "7".
                const char type = s->isNull(i) ? 'n' : (s->valueKind(i) == FieldKind::Integer ? 'i' : 't');
                h.addData(QByteArrayView(&type, 1));
                h.addData(s->bytes(i));
                // Marks where a value ends. Without it the texts "at","b" and "a","tb" would both
                // be hashed as "tattb"; with it they give "tat|tb|" and "ta|ttb|".
                h.addData("|");
            }
        }
    }
    return h.result();
}

qint64 count(Database& db, const char* sql) { return db.scalar(QString::fromUtf8(sql)).toLongLong(); }

} // namespace

TEST(DemoData, SameSeedGivesTheSameRowsAnotherSeedOthers)
{
    TempDatabase a, b, c;
    fillDemoData(a.db, options(1, 40, 30));
    fillDemoData(b.db, options(1, 40, 30));
    fillDemoData(c.db, options(2, 40, 30));
    // Two empty databases would have equal digests too, so the comparison below needs this count.
    EXPECT_EQ(count(a.db, "select count(*) from [学员基本信息]"), 40);
    EXPECT_EQ(digest(a.db), digest(b.db));
    EXPECT_NE(digest(a.db), digest(c.db));
}

// One school, checked for what the screens rely on.
class DemoSchool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_school = std::make_unique<TempDatabase>();
        // Starts below zero so that a first report of 0 counts as a rise. Progress has to climb
        // strictly: 0, 40, 40 would clear the flag, and the last report must be 100.
        int last = -1;
        bool ordered = true;
        fillDemoData(s_school->db, options(5, 200, 80), [&](int p) {
            ordered = ordered && p > last;
            last = p;
        });
        ASSERT_TRUE(ordered);
        ASSERT_EQ(last, 100);
    }
    static void TearDownTestSuite() { s_school.reset(); }
    Database& db() { return s_school->db; }
    static std::unique_ptr<TempDatabase> s_school;
};
std::unique_ptr<TempDatabase> DemoSchool::s_school;

TEST_F(DemoSchool, EveryRowBelongsToAStudentNumberedWithSixDigits)
{
    // The glob matches a number with a non-digit anywhere in it; the length alone would let
    // "12a456" through.
    EXPECT_EQ(count(db(), "select count(*) from [学员基本信息] where length([学员编号])<>6 or [学员编号] glob '*[^0-9]*'"),
              0);
    // As many as the students asked for: if two of the 200 shared a number, this would give 199.
    EXPECT_EQ(count(db(), "select count(distinct [学员编号]) from [学员基本信息]"), 200);
    for (const char* table : {"学员课程", "学员交费记录", "学员上课登记", "学员请假", "事件提醒", "学员学习情况"}) {
        const QString t = QString::fromUtf8(table);
        EXPECT_GT(db().scalar(QStringLiteral("select count(*) from [%1]").arg(t)).toLongLong(), 0) << table;
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from [%1] where [学员编号] not in "
                                             "(select [学员编号] from [学员基本信息])")
                                  .arg(t))
                      .toLongLong(),
                  0)
            << table;
    }
    // This table holds at most one row per student, unlike the others in the loop, where several
    // are accepted.
    EXPECT_EQ(count(db(),
                    "select count(*) from (select [学员编号] from [学员学习情况] group by [学员编号] having count(*)>1)"),
              0);
}

TEST_F(DemoSchool, PaymentRowsKeepTheDebtIdentityAndAreOfTheThreeKinds)
{
    // Debt is due less discount less received: 1000 due, 100 off and 600 received leave 300. A
    // repayment of 50 has a debt of -50 in its own row, so it lowers the sum over the student's
    // rows.
    EXPECT_EQ(count(db(), "select count(*) from [学员交费记录] where [欠费金额]<>[应付金额]-[优惠金额]-[实收金额]"), 0);
    // course payment: due >= 0; repayment: 0 / 0 / R; refund: -T / 0 / -R
    EXPECT_GT(count(db(), "select count(*) from [学员交费记录] where [应付金额]>0"), 0);
    EXPECT_GT(count(db(), "select count(*) from [学员交费记录] where [应付金额]=0 and [优惠金额]=0 and [实收金额]>0"), 0);
    EXPECT_GT(count(db(), "select count(*) from [学员交费记录] where [应付金额]<0 and [优惠金额]=0 and [实收金额]<0"), 0);
    // A negative due is accepted only in the form of a refund: no discount, and money going out.
    // The next check bars money going out where nothing is due.
    EXPECT_EQ(count(db(), "select count(*) from [学员交费记录] where [应付金额]<0 and ([优惠金额]<>0 or [实收金额]>=0)"),
              0);
    EXPECT_EQ(count(db(), "select count(*) from [学员交费记录] where [应付金额]=0 and [实收金额]<0"), 0);
    EXPECT_GT(count(db(), "select count(*) from [学员交费记录] where [欠费金额]>0"), 0);
}

// In the course table 有效次数 is the number of sessions sold with an enrolment, 0 meaning they aren't
// counted; in the enrolment it is what is left. Check-ins name the student and course but not the
// enrolment, so repeated enrolments are added up: two of 10 sessions with 3 and 10 left make 20 -
// 13 = 7 check-ins.
TEST_F(DemoSchool, CheckinsUseUpExactlyTheSessionsTakenFromCountedEnrolments)
{
    EXPECT_GT(count(db(), "select count(*) from [学员课程] k join [课程设置] c on c.[课程编号]=k.[课程编号] "
                          "where c.[有效次数]<>0"),
              0);
    EXPECT_EQ(count(db(), "select count(*) from [学员课程] k join [课程设置] c on c.[课程编号]=k.[课程编号] "
                          "where c.[有效次数]<>0 and (k.[有效次数]<0 or k.[有效次数]>c.[有效次数])"),
              0);
    EXPECT_EQ(count(db(), "select count(*) from [学员课程] k join [课程设置] c on c.[课程编号]=k.[课程编号] "
                          "where c.[有效次数]=0 and k.[有效次数]<>0"),
              0);
    // sold - left = attended, per student and counted course
    EXPECT_EQ(count(db(), "select count(*) from (select k.[学员编号] as xybh, k.[课程编号] as kcbh, "
                          "count(*)*c.[有效次数]-sum(k.[有效次数]) as used from [学员课程] k "
                          "join [课程设置] c on c.[课程编号]=k.[课程编号] where c.[有效次数]<>0 "
                          "group by k.[学员编号], k.[课程编号]) u where used <> (select count(*) from [学员上课登记] s "
                          "where s.[学员编号]=u.xybh and s.[课程编号]=u.kcbh)"),
              0);
    // The sum above starts from enrolments in counted courses, so it can't see a check-in that has
    // no enrolment at all.
    EXPECT_EQ(count(db(), "select count(*) from [学员上课登记] s where not exists (select 1 from [学员课程] k "
                          "where k.[学员编号]=s.[学员编号] and k.[课程编号]=s.[课程编号])"),
              0);
}

TEST_F(DemoSchool, CheckinsFallOnDaysTheDeskWouldAcceptThem)
{
    // Each query counts check-ins that break one rule. Last days are included by comparing with
    // the midnight after them: for an end of 2025-03-10 the limit is 2025-03-11 00:00:00, so an
    // evening check-in on the 10th still passes. With several enrolments in a course, the earliest
    // one decides.
    const struct {
        const char* what;
        const char* sql;
    } refused[] = {
        {"outside the course window",
         "select count(*) from [学员上课登记] s join [课程设置] c on c.[课程编号]=s.[课程编号] "
         "where c.[开课时间] is not null and (s.[登记时间]<c.[开课时间] or s.[登记时间]>=datetime(c.[结束时间],'+1 day'))"},
        {"on leave", "select count(*) from [学员上课登记] s join [学员请假] l on l.[学员编号]=s.[学员编号] "
                     "where s.[登记时间]>=l.[开始日期] and s.[登记时间]<datetime(l.[结束日期],'+1 day')"},
        {"before enrolling",
         "select count(*) from [学员上课登记] s where s.[登记时间]<(select min(k.[报名时间]) from [学员课程] k "
         "where k.[学员编号]=s.[学员编号] and k.[课程编号]=s.[课程编号])"},
        {"after today", "select count(*) from [学员上课登记] where [登记时间]>='2025-03-16 00:00:00'"},
    };
    EXPECT_GT(count(db(), "select count(*) from [学员上课登记] s join [课程设置] c on c.[课程编号]=s.[课程编号] "
                          "where c.[开课时间] is not null"),
              0);
    for (const auto& r : refused)
        EXPECT_EQ(count(db(), r.sql), 0) << r.what;
}

// As a school's days write them: a later row is never an earlier check-in,
// so a month lies together in the file.
TEST_F(DemoSchool, CheckinsAreWrittenInTimeOrder)
{
    EXPECT_GT(count(db(), "select count(distinct [学员编号]) from [学员上课登记]"), 1);
    // Pairs each row with the next higher number, so gaps in the numbering don't matter. The last
    // row finds no successor and drops out of the join; equal times are accepted.
    EXPECT_EQ(count(db(), "select count(*) from [学员上课登记] a join [学员上课登记] b on b.[编号]="
                          "(select min([编号]) from [学员上课登记] where [编号]>a.[编号]) "
                          "where b.[登记时间]<a.[登记时间]"),
              0);
}

TEST_F(DemoSchool, ReminderTimesHaveTheFormOfTheirType)
{
    const QString time = QStringLiteral("([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d");
    // The type decides how much of the date is written: all of it for a single reminder, none for
    // a daily one, the day for a monthly one, month and day for a yearly one.
    const QList<QPair<QString, QRegularExpression>> forms = {
        {QStringLiteral("一次性"), QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d %1$").arg(time))},
        {QStringLiteral("每天"), QRegularExpression(QStringLiteral("^%1$").arg(time))},
        {QStringLiteral("每月"), QRegularExpression(QStringLiteral("^(0[1-9]|[12]\\d|3[01]) %1$").arg(time))},
        {QStringLiteral("每年"),
         QRegularExpression(QStringLiteral("^(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01]) %1$").arg(time))},
    };
    Statement* s = db().prepare(QStringLiteral("select [提醒类型],[提醒时间],[提醒内容] from [事件提醒]"));
    StatementScope scope(s);
    QSet<QString> seen;
    while (s->step()) {
        const QString type = QString::fromUtf8(s->bytes(0));
        const QString when = QString::fromUtf8(s->bytes(1));
        const QString text = QString::fromUtf8(s->bytes(2));
        EXPECT_FALSE(text.trimmed().isEmpty());
        seen.insert(type);
        bool known = false;
        for (const auto& f : forms) {
            if (f.first != type)
                continue;
            known = true;
            EXPECT_TRUE(f.second.match(when).hasMatch()) << qPrintable(type) << " " << qPrintable(when);
            if (type == QStringLiteral("一次性")) {
                // The pattern checks digits only and would accept 2025-02-30; QDate doesn't.
                EXPECT_TRUE(QDate::fromString(when.left(10), QStringLiteral("yyyy-MM-dd")).isValid()) << qPrintable(when);
            } else if (type == QStringLiteral("每年")) {
                // 2000 was a leap year, so 02-29 is a valid yearly date while 02-30 and 04-31
                // fail.
                EXPECT_TRUE(QDate::fromString(QStringLiteral("2000-") + when.left(5), QStringLiteral("yyyy-MM-dd")).isValid())
                    << qPrintable(when);
            }
        }
        EXPECT_TRUE(known) << qPrintable(type);
    }
    // Since an unlisted type fails above, four different types mean that each listed form
    // occurred.
    EXPECT_EQ(seen.size(), 4);
}
