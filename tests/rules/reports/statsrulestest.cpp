/*
 * Compares the StatsRules rebuilds of the statistics tables with slow row-by-row walks that write
 * the same tables. For each period and search text a test runs the walk, keeps the table's rows,
 * lets the rule rebuild that table and expects equal rows. The data is a generated school with
 * rows on both sides of each boundary; it is built once and shared, so its tests change only the
 * work tables. Further tests on small databases of their own fix the filter texts, long lists, the
 * day boundaries and the undoing of a failed rebuild.
 */
#include "rules/reports/statsrules.h"

#include "data/dataset.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;
using StatsRules::Period;

namespace {

using Rows = QList<QStringList>;

// Every row of a table as the grid would show it, sorted.
Rows tableRows(Database& db, const QString& table)
{
    // No order is asked for, because the rows are sorted below.
    Dataset ds(db, u"rows"_s, u"select * from [%1]"_s.arg(table));
    ds.open();
    Rows rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList r;
        for (int f = 0; f < ds.fieldCount(); ++f)
            r << Values::display(ds.value(f), ds.fieldKind(f));
        rows << r;
    }
    // Walk and rule may write their rows in different orders; sorting both sides leaves only the
    // contents to compare.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Doubles single quotes so that a text can stand inside a quoted literal: O'1 becomes O''1. It
// works on a copy, because replace changes the string it is called on.
QString quoted(const QString& t) { return QString(t).replace(u"'"_s, u"''"_s); }

// The filter texts as the lists write them.
QString checkinFilterText(const Period& p, const QString& number)
{
    // The end is the last second of the day, so that check-ins during p.to count as well.
    QString f = u"[登记时间]>='%1 00:00:00' and [登记时间]<='%2 23:59:59'"_s.arg(p.from.toString(u"yyyy-MM-dd"_s),
                                                                                 p.to.toString(u"yyyy-MM-dd"_s));
    // A search text of blanks alone adds no condition, and blanks around a text are dropped.
    if (!number.trimmed().isEmpty())
        f += u" and ([学员编号] like '*%1*' or [学员姓名] like '*%1*')"_s.arg(quoted(number.trimmed()));
    return f;
}

// ---- the row-by-row walks, as the screens were first written -------------

void walkTotals(Database& db, const Period& p, const QString& number)
{
    // Emptying the table and writing the rows form one transaction, so a walk that throws does not
    // leave a half-filled table.
    db.transaction([&] {
        db.exec(u"delete from [学员上课汇总]"_s);
        Dataset list(db, u"ADODS_listskdj"_s, u"select * from [学员上课登记]"_s);
        list.open();
        list.setFilter(checkinFilterText(p, number));
        list.setFiltered(true);
        for (list.first(); !list.eof(); list.next()) {
            const QString no = list.asString(u"学员编号"_s);
            const QVariant old = db.scalar(u"select [上课次数] from [学员上课汇总] where [学员编号]=:xybh"_s,
                                           {{u"xybh"_s, no}});
            // No row yet means the first check-in of this student: it inserts the name with a
            // count of 1. Later check-ins only raise the count, so the name stays that of the
            // first check-in met, even when a later one bears another name. The rules must choose
            // the same name.
            if (old.isValid() && !old.isNull())
                db.exec(u"update [学员上课汇总] set [上课次数]=:skcs where [学员编号]=:xybh"_s,
                        {{u"skcs"_s, Values::asInt(old) + 1}, {u"xybh"_s, no}});
            else
                db.exec(u"insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) values(:xybh,:xyxm,:skcs)"_s,
                        {{u"xybh"_s, no}, {u"xyxm"_s, list.asString(u"学员姓名"_s)}, {u"skcs"_s, 1}});
        }
    });
}

// Goes through the students, not the check-ins: a student who never came is left out, and so is a
// check-in number without a student row.
void walkRecent(Database& db, const QDate& today, int days, const QString& text)
{
    db.transaction([&] {
        db.exec(u"delete from [学员最近上课]"_s);
        Dataset students(db, u"ADODS_listxyxx"_s, u"select * from [学员基本信息] order by [学员编号]"_s);
        students.open();
        const QString t = text.trimmed();
        if (!t.isEmpty()) {
            students.setFilter(u"[学员编号] like '*%1*' or [学员姓名] like '*%1*'"_s.arg(quoted(t)));
            students.setFiltered(true);
        }
        // Opened anew for each student. The descending order puts the latest check-in in the first
        // row, the only one read.
        Dataset last(db, u"ADOQ_skdjxx"_s,
                     u"select * from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC"_s);
        // The whole day today - N still counts: for 2025-06-30 and 7 days the limit is 2025-06-23
        // 23:59:59.
        const QDateTime limit(today.addDays(-days), QTime(23, 59, 59));
        for (students.first(); !students.eof(); students.next()) {
            last.reopen({{u"xybh"_s, students.asString(u"学员编号"_s)}});
            if (last.isEmpty())
                continue;
            const QDateTime l = last.asDateTime(u"登记时间"_s);
            // It is the latest check-in that is compared, so a student with old check-ins who came
            // again after the limit is not listed.
            if (l <= limit)
                db.exec(u"insert into [学员最近上课] ([学员编号],[学员姓名],[最后一次上课],[移动电话],[固定电话],[联系地址]) "
                        "values(:xybh,:xyxm,:zhsk,:yddh,:gddh,:lxdz)"_s,
                        {{u"xybh"_s, students.asString(u"学员编号"_s)},
                         {u"xyxm"_s, students.asString(u"学员姓名"_s)},
                         {u"zhsk"_s, l},
                         {u"yddh"_s, students.asString(u"移动电话"_s)},
                         {u"gddh"_s, students.asString(u"固定电话"_s)},
                         {u"lxdz"_s, students.asString(u"联系地址"_s)}});
        }
    });
}

// Counts the rows of any list by the text that key makes of a row, giving one row in 学员统计 for each
// text met. An empty filter text means every row of the query.
void walkCount(Database& db, const QString& sql, const QString& filterText,
               const std::function<QString(const Dataset&)>& key)
{
    db.transaction([&] {
        db.exec(u"delete from [学员统计]"_s);
        Dataset list(db, u"list"_s, sql);
        list.open();
        if (!filterText.isEmpty()) {
            list.setFilter(filterText);
            list.setFiltered(true);
        }
        for (list.first(); !list.eof(); list.next()) {
            const QString k = key(list);
            const QVariant old = db.scalar(u"select [学员人数] from [学员统计] where [统计项目]=:tjxm"_s,
                                           {{u"tjxm"_s, k}});
            // The first row with a text inserts it with 1, each further one adds 1.
            if (old.isValid() && !old.isNull())
                db.exec(u"update [学员统计] set [学员人数]=:xyrs where [统计项目]=:tjxm"_s,
                        {{u"xyrs"_s, Values::asInt(old) + 1}, {u"tjxm"_s, k}});
            else
                db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values(:tjxm,:xyrs)"_s,
                        {{u"tjxm"_s, k}, {u"xyrs"_s, 1}});
        }
    });
}

// The year is left out on purpose of the comparison: March 2024 and March 2025 both count under
// "03月".
QString monthKey(const QDateTime& t) { return QString::asprintf("%02d", t.date().month()) + u"月"_s; }
QString yearKey(const QDateTime& t) { return QString::asprintf("%04d", t.date().year()) + u"年"_s; }

// ---- a generated school ---------------------------------------------------

const QDate kFirstDay(2024, 1, 1);
const int kDays = 731; // 2024-01-01 .. 2025-12-31

const QList<Period> kPeriods = {
    {QDate(2024, 1, 1), QDate(2025, 12, 31)}, // everything
    {QDate(2025, 3, 1), QDate(2025, 3, 31)},  // one month
    {QDate(2024, 6, 15), QDate(2024, 6, 15)}, // one day, both ends inclusive
    {QDate(2024, 12, 1), QDate(2025, 2, 28)}, // across a new year
    {QDate(2025, 5, 10), QDate(2025, 5, 1)},  // end before start: nothing
};

// The recent list's days and N; it takes the students last seen on today - N or before.
const QList<QDate> kRecentTodays = {QDate(2025, 6, 30), QDate(2026, 1, 31)};
// The longest step back still lands in the generated range: 400 days before 2025-06-30 is
// 2024-05-26.
const QList<int> kRecentDays = {0, 7, 30, 400};

// A walk and a set statement that disagree on a boundary by a day or a
// second agree on every row away from it: the generated rows also sit on both
// sides of each boundary, at the first and last second of a day.
// The first and last moments of each period, and the moments next to them outside it.
QList<QDateTime> aroundPeriods()
{
    // Four moments for each period. For the single day 2024-06-15 they are the 14th at 23:59:59,
    // the 15th at 00:00:00 and at 23:59:59, and the 16th at 00:00:00, of which the two in the
    // middle belong to it.
    QList<QDateTime> moments;
    for (const Period& p : kPeriods)
        moments << QDateTime(p.from.addDays(-1), QTime(23, 59, 59)) << QDateTime(p.from, QTime(0, 0, 0))
                << QDateTime(p.to, QTime(23, 59, 59)) << QDateTime(p.to.addDays(1), QTime(0, 0, 0));
    return moments;
}
// The last day the recent list takes (today - N) from its first to its last
// second, and the seconds before and after it.
QList<QDateTime> aroundRecentLimits()
{
    // Each pair of a day and an N gives four moments. The third is the latest that the list still
    // takes, the fourth the first that it leaves out.
    QList<QDateTime> moments;
    for (const QDate& today : kRecentTodays)
        for (int days : kRecentDays) {
            const QDate last = today.addDays(-days);
            moments << QDateTime(last.addDays(-1), QTime(23, 59, 59)) << QDateTime(last, QTime(0, 0, 0))
                    << QDateTime(last, QTime(23, 59, 59)) << QDateTime(last.addDays(1), QTime(0, 0, 0));
        }
    return moments;
}

// A database of its own, filled by the constructor with students, enrolments and check-ins. Every
// choice draws from one generator, so an added or removed draw changes all the data after it. The
// tests compare walk with rule, not with fixed rows, and so survive such a change.
struct School {
    harness::TempDatabase t;
    // Refers into t, so t has to be declared before it.
    Database& db = t.db;

    explicit School(int students)
    {
        // The seed is fixed, but C++ leaves the evaluation order of arguments open, as in
        // QTime(pick(24), pick(60), pick(60)), so another compiler may generate another school.
        std::mt19937 rng(20250630);
        // Gives 0 to n - 1; n must be above 0, being the divisor. The unsigned cast keeps the
        // remainder from turning negative.
        auto pick = [&](int n) { return int(rng() % quint32(n)); };
        const QStringList names = {u"张三"_s, u"李四"_s, u"王小明"_s, u"O'Neil"_s, u"赵敏"_s, u"张伟"_s};
        // 钢琴 stands twice, so it is drawn twice as often as the others. The last entry gives rows
        // without a course name.
        const QStringList courses = {u"钢琴"_s, u"舞蹈"_s, u"书法"_s, u"英语"_s, u"钢琴"_s, QString()};
        const QStringList channels = {u"无"_s, u"报纸"_s, u"门头广告"_s, u"互联网"_s, u"服务介绍"_s, u"其它"_s};
        QStringList numbers;
        for (int i = 1; i <= students; ++i)
            numbers << QString::asprintf("%06d", i);
        // Numbers that are awkward in a search: a quote that must be doubled, and the characters _
        // and %, which are wildcards in SQL's LIKE.
        numbers << u"O'01"_s << u"1_0%"_s;
        struct Checkin {
            QString no, name, course;
            QDateTime at;
        };
        // Gathered in memory first, so that all of them can be shuffled together before they are
        // stored.
        std::vector<Checkin> checkins;
        db.transaction([&] {
            for (const QString& no : std::as_const(numbers)) {
                const QString name = names[pick(names.size())] + QString::number(pick(50));
                db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],"
                        "[学员状态],[报名途径],[联系地址]) values (:no,:name,:rx,:yd,'0571-1',:sex,:st,:qd,'杭州')"_s,
                        {{u"no"_s, no},
                         {u"name"_s, name},
                         {u"rx"_s, kFirstDay.addDays(pick(kDays))},
                         {u"yd"_s, u"138%1"_s.arg(pick(10000))},
                         {u"sex"_s, pick(2) ? u"男"_s : u"女"_s},
                         {u"st"_s, pick(5) ? u"正常"_s : u"已毕业"_s},
                         {u"qd"_s, channels[pick(channels.size())]}});
                // 0 to 3 enrolments for each student.
                for (int e = pick(4); e > 0; --e)
                    db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[有效次数]) "
                            "values (:no,:name,'K',:kc,:t,10)"_s,
                            {{u"no"_s, no},
                             {u"name"_s, name},
                             {u"kc"_s, courses[pick(courses.size())]},
                             {u"t"_s, QDateTime(kFirstDay.addDays(pick(kDays)), QTime(pick(24), pick(60), pick(60)))}});
                // Some never come; names on check-ins differ now and then.
                const int n = pick(6) == 0 ? 0 : pick(40);
                // At most 39 check-ins. About one student in six has none for certain, which gives
                // the recent list people to leave out.
                for (int c = 0; c < n; ++c) {
                    static const QTime edges[] = {QTime(0, 0, 0), QTime(23, 59, 59)};
                    // About one check-in in eight falls on the very first or last second of its
                    // day.
                    const QTime at = pick(8) == 0 ? edges[pick(2)] : QTime(pick(24), pick(60), pick(60));
                    // About one check-in in ten bears another name than the student's, so that the
                    // choice of the name in the totals is put to the test.
                    checkins.push_back({no, pick(10) == 0 ? u"曾用名%1"_s.arg(pick(3)) : name,
                                        courses[pick(courses.size())], QDateTime(kFirstDay.addDays(pick(kDays)), at)});
                }
            }
            // On each side of each boundary: check-ins and enrolments of
            // students picked at random, and students who entered then.
            int edgeNo = 0;
            // Adds a student with a new number, E0001 and on, and the given entry date. The
            // counter is captured by reference, so numbers do not repeat between the two loops
            // that use it.
            auto edgeStudent = [&](const QDate& entered) {
                const QString no = u"E%1"_s.arg(++edgeNo, 4, 10, QLatin1Char('0'));
                const QString name = names[pick(names.size())] + u"边"_s;
                db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[学员性别],[学员状态],[报名途径]) "
                        "values (:no,:name,:rx,'女','正常','无')"_s,
                        {{u"no"_s, no}, {u"name"_s, name}, {u"rx"_s, entered}});
                return std::pair{no, name};
            };
            for (const QDateTime& at : aroundPeriods()) {
                const QString& no = numbers[pick(numbers.size())];
                checkins.push_back({no, u"边界"_s, courses[pick(courses.size())], at});
                db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[有效次数]) "
                        "values (:no,'边界','K',:kc,:t,10)"_s,
                        {{u"no"_s, no}, {u"kc"_s, courses[pick(courses.size())]}, {u"t"_s, at}});
                // Only the date is kept for an entry, so the four moments of a period give entries
                // on the day before, on its first and last day, and on the day after.
                edgeStudent(at.date());
            }
            // Students last seen on each side of each recent-list boundary,
            // some after earlier check-ins.
            for (const QDateTime& at : aroundRecentLimits()) {
                // These students get no check-ins but those added here, so the moment at the
                // boundary is surely their last one.
                const auto [no, name] = edgeStudent(kFirstDay);
                // About half have an earlier check-in too, 1 to 30 days before. A rule that looked
                // at any check-in instead of the latest would list some of them wrongly.
                if (pick(2))
                    checkins.push_back({no, name, courses[pick(courses.size())], at.addDays(-1 - pick(30))});
                checkins.push_back({no, name, courses[pick(courses.size())], at});
            }
            // These rows appear in the totals, which start from check-ins, but not in the recent
            // list, which starts from students.
            for (int i = 0; i < 30; ++i) // a number with no student row
                checkins.push_back(
                    {u"999999"_s, u"无名"_s, u"钢琴"_s, QDateTime(kFirstDay.addDays(pick(kDays)), QTime(9, 0))});
            // Stored in no particular order of time.
            std::shuffle(checkins.begin(), checkins.end(), rng);
            for (const Checkin& c : checkins)
                db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                        "values (:no,:name,:t,'K',:kc)"_s,
                        {{u"no"_s, c.no}, {u"name"_s, c.name}, {u"t"_s, c.at}, {u"kc"_s, c.course}});
        });
    }
};

QString describe(const Period& p)
{
    return p.from.toString(u"yyyy-MM-dd"_s) + u".."_s + p.to.toString(u"yyyy-MM-dd"_s);
}

class StatsRulesOnASchool : public ::testing::Test {
protected:
    // Built once for the whole suite, since filling it takes thousands of inserts. Tests that use
    // it must leave the students, enrolments and check-ins as they are.
    static void SetUpTestSuite() { school = new School(300); }
    static void TearDownTestSuite()
    {
        delete school;
        school = nullptr;
    }
    static School* school;
};
School* StatsRulesOnASchool::school = nullptr;

} // namespace

TEST(StatsRules, FilterTextsAsTheListsWriteThem)
{
    const Period june{QDate(2025, 6, 1), QDate(2025, 6, 30)};
    struct Case {
        QString got, want;
    };
    // The search text is trimmed, blanks alone add nothing, and a quote is doubled. Check-ins and
    // enrolments are bounded by times, from 00:00:00 to 23:59:59, entries by plain dates.
    const QList<Case> cases = {
        {StatsRules::checkinFilter(june), u"[登记时间]>='2025-06-01 00:00:00' and [登记时间]<='2025-06-30 23:59:59'"_s},
        {StatsRules::checkinFilter(june, u" 01 "_s),
         u"[登记时间]>='2025-06-01 00:00:00' and [登记时间]<='2025-06-30 23:59:59' "
         "and ([学员编号] like '*01*' or [学员姓名] like '*01*')"_s},
        {StatsRules::checkinFilter(june, u"   "_s),
         u"[登记时间]>='2025-06-01 00:00:00' and [登记时间]<='2025-06-30 23:59:59'"_s},
        {StatsRules::enrolmentFilter(june, u"钢琴"_s, u"O'1"_s),
         u"[报名时间]>='2025-06-01 00:00:00' and [报名时间]<='2025-06-30 23:59:59' and [课程名称]='钢琴' "
         "and ([学员编号] like '*O''1*' or [学员姓名] like '*O''1*')"_s},
        {StatsRules::entryFilter(june), u"[入学时间]>='2025-06-01' and [入学时间]<='2025-06-30'"_s},
        {StatsRules::entryFilter(june, u"张"_s),
         u"[入学时间]>='2025-06-01' and [入学时间]<='2025-06-30' and ([学员编号] like '*张*' or [学员姓名] like '*张*')"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(StatsRulesOnASchool, TotalsAreThoseOfTheWalk)
{
    Database& db = school->db;
    // The texts try no search, a common part of a number, a quote, an underscore that SQL would
    // take as a wildcard, and a star inside the text.
    for (const Period& p : kPeriods)
        for (const QString& number : {QString(), u"01"_s, u"O'"_s, u"1_0"_s, u"00*1"_s}) {
            SCOPED_TRACE((describe(p) + u" number "_s + number).toStdString());
            walkTotals(db, p, number);
            // Must be read before the rule runs, which replaces the contents of the same table.
            const Rows walked = tableRows(db, u"学员上课汇总"_s);
            const int written = StatsRules::rebuildTotals(db, p, number);
            EXPECT_EQ(tableRows(db, u"学员上课汇总"_s), walked);
            // The rule returns the number of rows it wrote, one for each student found.
            EXPECT_EQ(written, walked.size());

            // From the list of the same check-ins, newest first as the screen lists them.
            Dataset listed(db, u"ADODS_xyskdj"_s, u"select * from [学员上课登记] order by [登记时间] DESC"_s);
            listed.setFilterInEngine(true);
            listed.setFilter(checkinFilterText(p, number));
            listed.setFiltered(true);
            listed.open();
            // Emptied first, so that the rows compared below can only be those of totalsOf.
            db.exec(u"delete from [学员上课汇总]"_s);
            EXPECT_EQ(StatsRules::totalsOf(db, listed), walked.size());
            // The walk keeps the name from the first check-in it meets in the table, while this
            // list begins with the newest. Equal rows mean that totalsOf does not simply take the
            // first name in the list.
            EXPECT_EQ(tableRows(db, u"学员上课汇总"_s), walked);
        }
    // The whole range has something to compare, and some names differ from the student's.
    EXPECT_GT(StatsRules::rebuildTotals(db, kPeriods[0]), 200);
}

// More students than one insert of the totals takes, some with no name.
TEST(StatsRules, TotalsOfAListOfManyStudentsAreThoseOfTheSetStatement)
{
    harness::TempDatabase t;
    Database& db = t.db;
    db.transaction([&] {
        // 7919 and 750 have no common factor, so any 750 rows in a run hit each number once; 2000
        // rows give every student two or three check-ins. Every eleventh row has no name. Rows of
        // one student lie 750 apart, which keeps i % 5 but changes i % 11, so a student may have
        // one check-in without a name and others with it.
        for (int i = 0; i < 2000; ++i)
            db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间]) values (:no,:name,:t)"_s,
                    {{u"no"_s, QString::asprintf("%04d", (i * 7919) % 750)},
                     {u"name"_s, i % 11 ? QVariant(u"学员%1"_s.arg(i % 5)) : QVariant()},
                     {u"t"_s, QDateTime(QDate(2025, 3, 1 + i % 28), QTime(9, 0))}});
    });
    const Period march{QDate(2025, 3, 1), QDate(2025, 3, 31)};
    const int students = StatsRules::rebuildTotals(db, march);
    const Rows counted = tableRows(db, u"学员上课汇总"_s);
    // All the check-ins lie between 1 and 28 March, so each of the 750 students must be counted.
    ASSERT_EQ(students, 750);
    Dataset listed(db, u"list"_s, u"select * from [学员上课登记] order by [登记时间] DESC"_s);
    listed.open();
    // Without this the rows left by rebuildTotals could pass for those of totalsOf.
    db.exec(u"delete from [学员上课汇总]"_s);
    EXPECT_EQ(StatsRules::totalsOf(db, listed), students);
    EXPECT_EQ(tableRows(db, u"学员上课汇总"_s), counted);
}

TEST_F(StatsRulesOnASchool, RecentAttendanceIsThatOfTheWalk)
{
    Database& db = school->db;
    for (const QDate& today : kRecentTodays)
        for (int days : kRecentDays)
            for (const QString& text : {QString(), u"01"_s, u"张"_s, u"O'"_s}) {
                SCOPED_TRACE((today.toString(u"yyyy-MM-dd"_s) + u" N=%1 text "_s.arg(days) + text).toStdString());
                walkRecent(db, today, days, text);
                const Rows walked = tableRows(db, u"学员最近上课"_s);
                StatsRules::rebuildRecent(db, today, days, text);
                EXPECT_EQ(tableRows(db, u"学员最近上课"_s), walked);
                // Looked for only without a search text, since a search may leave that student
                // out. Field 2 is the time of the last check-in.
                if (text.isEmpty()) {
                    // The boundary is in the data: someone last seen on its last second.
                    const QString last = QDateTime(today.addDays(-days), QTime(23, 59, 59)).toString(u"yyyy-MM-dd hh:mm:ss"_s);
                    EXPECT_TRUE(std::any_of(walked.begin(), walked.end(),
                                            [&](const QStringList& r) { return r.value(2) == last; }));
                }
            }
}

TEST_F(StatsRulesOnASchool, ChartCountsAreThoseOfTheWalk)
{
    Database& db = school->db;
    using CK = StatsRules::CheckinCount;
    // Each kind is paired with the function that makes the same label from a single row, so a new
    // kind needs its key here to be compared.
    const QList<std::pair<CK, std::function<QString(const Dataset&)>>> checkinKinds = {
        {CK::ByDay, [](const Dataset& d) { return d.asDateTime(u"登记时间"_s).toString(u"yyyy-MM-dd"_s); }},
        {CK::ByMonth, [](const Dataset& d) { return monthKey(d.asDateTime(u"登记时间"_s)); }},
        {CK::ByCourse, [](const Dataset& d) { return d.asString(u"课程名称"_s); }},
    };
    for (const auto& [kind, key] : checkinKinds)
        for (const Period& p : kPeriods) {
            SCOPED_TRACE((u"check-ins kind %1 "_s.arg(int(kind)) + describe(p)).toStdString());
            walkCount(db, u"select * from [学员上课登记]"_s, checkinFilterText(p, {}), key);
            // Kept before the rule overwrites the table in which both leave their counts.
            const Rows walked = tableRows(db, u"学员统计"_s);
            StatsRules::countCheckins(db, kind, p);
            EXPECT_EQ(tableRows(db, u"学员统计"_s), walked);
        }

    using SK = StatsRules::StudentCount;
    const QList<std::pair<SK, std::function<QString(const Dataset&)>>> studentKinds = {
        {SK::ByMonth, [](const Dataset& d) { return monthKey(d.asDateTime(u"入学时间"_s)); }},
        {SK::ByYear, [](const Dataset& d) { return yearKey(d.asDateTime(u"入学时间"_s)); }},
        {SK::BySex, [](const Dataset& d) { return d.asString(u"学员性别"_s); }},
        {SK::ByChannel, [](const Dataset& d) { return d.asString(u"报名途径"_s); }},
    };
    // The empty entry stands for no period at all, which must count every row. The walk gets an
    // empty filter text for it.
    QList<std::optional<Period>> periods = {std::nullopt};
    for (const Period& p : kPeriods)
        periods << p;
    for (const auto& [kind, key] : studentKinds)
        for (const auto& p : periods) {
            SCOPED_TRACE((u"students kind %1 "_s.arg(int(kind)) + (p ? describe(*p) : u"all"_s)).toStdString());
            // Entry dates carry no time, so the bounds are plain dates, unlike those of the
            // enrolments below.
            const QString f = p ? u"[入学时间]>='%1' and [入学时间]<='%2'"_s.arg(p->from.toString(u"yyyy-MM-dd"_s),
                                                                                 p->to.toString(u"yyyy-MM-dd"_s))
                                : QString();
            walkCount(db, u"select * from [学员基本信息] order by [学员编号]"_s, f, key);
            const Rows walked = tableRows(db, u"学员统计"_s);
            StatsRules::countStudents(db, kind, p);
            EXPECT_EQ(tableRows(db, u"学员统计"_s), walked);
        }

    for (const auto& p : periods) {
        SCOPED_TRACE((u"enrolments "_s + (p ? describe(*p) : u"all"_s)).toStdString());
        // Enrolments have a time of day, so the end is set to the last second of the last day.
        const QString f = p ? u"[报名时间]>='%1 00:00:00' and [报名时间]<='%2 23:59:59'"_s.arg(
                              p->from.toString(u"yyyy-MM-dd"_s), p->to.toString(u"yyyy-MM-dd"_s))
                            : QString();
        walkCount(db, u"select * from [学员课程]"_s, f, [](const Dataset& d) { return d.asString(u"课程名称"_s); });
        const Rows walked = tableRows(db, u"学员统计"_s);
        StatsRules::countEnrolments(db, p);
        EXPECT_EQ(tableRows(db, u"学员统计"_s), walked);
    }
}

TEST(StatsRules, RecentListAtTheDayBoundaries)
{
    harness::TempDatabase t;
    Database& db = t.db;
    const QDate today(2025, 6, 30);
    auto student = [&](const QString& no) {
        db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间]) values (:no,:no,'2025-01-01')"_s,
                {{u"no"_s, no}});
    };
    auto checkin = [&](const QString& no, const QDateTime& at) {
        db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间]) values (:no,:no,:t)"_s,
                {{u"no"_s, no}, {u"t"_s, at}});
    };
    student(u"A"_s); // today, early
    checkin(u"A"_s, QDateTime(today, QTime(0, 0, 1)));
    student(u"B"_s); // a week ago, last second of the day
    checkin(u"B"_s, QDateTime(today.addDays(-20), QTime(9, 0)));
    checkin(u"B"_s, QDateTime(today.addDays(-7), QTime(23, 59, 59)));
    student(u"C"_s); // six days ago, first second
    checkin(u"C"_s, QDateTime(today.addDays(-6), QTime(0, 0, 0)));
    student(u"D"_s); // never came
    student(u"E"_s); // tomorrow (a clock set wrong once)
    checkin(u"E"_s, QDateTime(today.addDays(1), QTime(8, 0)));

    struct Case {
        int days;
        QStringList listed;
    };
    // For 0 days the limit is the end of 30 June, which leaves out E alone among those who came.
    // For 6 it is the end of the 24th: C is in, A is not. For 7 it is 23 June 23:59:59, exactly
    // B's last check-in. For 8 nobody is left, since B's check-in of 10 June is not the latest.
    for (const Case& c : QList<Case>{{0, {u"A"_s, u"B"_s, u"C"_s}}, {6, {u"B"_s, u"C"_s}}, {7, {u"B"_s}}, {8, {}}}) {
        SCOPED_TRACE(c.days);
        StatsRules::rebuildRecent(db, today, c.days);
        QStringList listed;
        for (const QStringList& r : tableRows(db, u"学员最近上课"_s))
            listed << r.first();
        EXPECT_EQ(listed, c.listed);
    }
    // The last case ran with 8 days, so the rows of the earlier cases must be gone.
    EXPECT_EQ(tableRows(db, u"学员最近上课"_s).size(), 0);
    StatsRules::rebuildRecent(db, today, 7);
    EXPECT_EQ(tableRows(db, u"学员最近上课"_s).value(0).value(2), u"2025-06-23 23:59:59"_s);
}

TEST(StatsRules, EachRebuildIsAllOrNothing)
{
    harness::TempDatabase t;
    Database& db = t.db;
    // Two check-ins in different months, so the count by month has two rows to write.
    for (int m : {3, 4})
        db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程名称]) values ('1','甲',:t,'钢琴')"_s,
                {{u"t"_s, QDateTime(QDate(2025, m, 2), QTime(9, 0))}});
    db.exec(
        u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[学员性别]) values ('1','甲','2025-01-02','男')"_s);
    db.exec(u"insert into [学员课程] ([学员编号],[课程名称],[报名时间]) values ('1','钢琴','2025-03-01 10:00:00')"_s);
    // What an earlier use left in the work tables.
    db.exec(u"insert into [学员统计] ([统计项目],[学员人数]) values ('旧的',7)"_s);
    db.exec(u"insert into [学员上课汇总] ([学员编号],[学员姓名],[上课次数]) values ('旧','旧',9)"_s);
    db.exec(u"insert into [学员最近上课] ([学员编号],[学员姓名]) values ('旧','旧')"_s);

    const Period year{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    const QList<std::pair<const char*, std::function<void()>>> rebuilds = {
        {"totals", [&] { StatsRules::rebuildTotals(db, year); }},
        {"totals of a list",
         [&] {
             // Opened inside the function, so each repeated run reads a fresh list.
             Dataset listed(db, u"list"_s, u"select * from [学员上课登记]"_s);
             listed.open();
             StatsRules::totalsOf(db, listed);
         }},
        {"recent", [&] { StatsRules::rebuildRecent(db, QDate(2025, 6, 30), 0); }},
        {"check-ins", [&] { StatsRules::countCheckins(db, StatsRules::CheckinCount::ByMonth, year); }},
        {"students", [&] { StatsRules::countStudents(db, StatsRules::StudentCount::BySex, std::nullopt); }},
        {"enrolments", [&] { StatsRules::countEnrolments(db, year); }},
    };
    for (const auto& [name, rebuild] : rebuilds) {
        SCOPED_TRACE(name);
        int failures = 0;
        // The last argument is called for a failed run and counts it. Equal numbers below mean
        // that every broken statement was reported and none passed unnoticed.
        const int statements = harness::failEachStatement(db, rebuild, [&] { ++failures; });
        EXPECT_GE(statements, 2); // at least the delete and the insert
        EXPECT_EQ(failures, statements);
        // A failed rebuild must also end its transaction, or the next one would run inside it.
        EXPECT_FALSE(db.inTransaction());
    }
}
