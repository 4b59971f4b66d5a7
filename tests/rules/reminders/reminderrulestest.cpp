/*
 * Checks the reminder rules: how time texts are built and split, which days are accepted, and
 * which students and reminders are listed for a query or a day. The fixture stores students and
 * reminders, then calls fillQuery or fillDaily, which rebuild work tables that the tests read back
 * as text. Both write to 临时事件提醒, and fillDaily also rebuilds 生日提醒, so a result must be read before
 * the next call replaces it. One test compares the daily lists with a plain walk over generated
 * rows for every day of two years.
 */
#include "data/dataset.h"
#include "rules/reminders/reminderrules.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using ReminderRules::Query;

namespace {

// Gives the first columns of a table as display texts joined by '|', in rowid order. Comparing
// with such a list therefore also checks the order in which the rows were written. An empty value
// leaves an empty cell, as in "|周一".
QStringList rows(Database& db, const QString& table, int columns)
{
    Dataset ds(db, u"rows"_s, u"select * from [%1] order by rowid"_s.arg(table));
    ds.open();
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << Values::display(ds.valueAt(r, c), ds.fieldKind(c));
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

class Reminders : public ::testing::Test {
protected:
    harness::TempDatabase t;
    // Refers into t, so t has to be declared before it.
    Database& db = t.db;

    void student(const QString& no, const QDate& born, const QString& name = u"某"_s)
    {
        // Each student is stored as graduated and without a landline. The birthday tests still
        // expect them listed, so graduation does not keep a student off that list, and the joined
        // phones read "139；" with nothing after the separator.
        db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[入学时间],[学员生日],[学员状态]) "
                "values (:no,:xm,'139',:gd,'2020-09-01',:sr,'已毕业')"_s,
                {{u"no"_s, no},
                 {u"xm"_s, name},
                 {u"gd"_s, QVariant()},
                 {u"sr"_s, born.isValid() ? QVariant(born) : QVariant()}});
    }
    void reminder(const QString& type, const QString& time, const QString& text = u"内容"_s)
    {
        // Key 0 asks for a new row; the key of an existing row rewrites that row.
        ReminderRules::save(db, {0, u"0001"_s, u"张三"_s, u"139；"_s, type, time, text});
    }
    // The 提醒时间 texts a query lists.
    QStringList times(Query q, const QString& from, const QString& to)
    {
        ReminderRules::fillQuery(db, q, {from, to}, QDate(2025, 6, 30), 0);
        QStringList out;
        // Field 4, counted from 0, is the time: in "0001|张三|139；|每月提醒|05 09:00:00|内容" it is "05
        // 09:00:00".
        for (const QString& r : rows(db, u"临时事件提醒"_s, 6))
            out << r.section(u'|', 4, 4);
        return out;
    }
    QStringList birthdays(const QDate& today, int days)
    {
        // Rebuilds the due reminders as well, although only the student numbers of the birthday
        // list are returned.
        ReminderRules::fillDaily(db, today, days);
        QStringList out;
        for (const QString& r : rows(db, u"生日提醒"_s, 5))
            out << r.section(u'|', 0, 0);
        return out;
    }
    QStringList due(const QDate& today)
    {
        // With 0 days ahead this also rebuilds the birthday list for today alone, so a birthday
        // list with a longer window must be read before calling due().
        ReminderRules::fillDaily(db, today, 0);
        QStringList out;
        for (const QString& r : rows(db, u"临时事件提醒"_s, 6))
            out << r.section(u'|', 4, 4);
        return out;
    }
};

TEST_F(Reminders, TimeTextsAreWrittenAndReadByPosition)
{
    EXPECT_EQ(ReminderRules::onceTime(QDate(2005, 3, 1), u"08:30:00"_s), u"2005-03-01 08:30:00"_s);
    // The day is padded to two digits. Reading goes by position, so an unpadded 5 would shift all
    // that follows it.
    EXPECT_EQ(ReminderRules::monthlyTime(5, u"09:00:00"_s), u"05 09:00:00"_s);
    EXPECT_EQ(ReminderRules::yearlyTime(3, 1, u"08:30:00"_s), u"03-01 08:30:00"_s);
    const auto once = ReminderRules::parts(u"一次性"_s, u"2005-03-01 08:30:00"_s);
    EXPECT_EQ(once.date, u"2005-03-01"_s);
    EXPECT_EQ(once.time, u"08:30:00"_s);
    const auto yearly = ReminderRules::parts(u"每年"_s, u"03-01 08:30:00"_s);
    // Joined, the three parts show in one comparison that month, day and time are cut at the right
    // places and that the separators are dropped.
    EXPECT_EQ(yearly.month + yearly.day + yearly.time, u"030108:30:00"_s);
    const auto monthly = ReminderRules::parts(u"每月"_s, u"15 08:30:00"_s);
    EXPECT_EQ(monthly.day + monthly.time, u"1508:30:00"_s);
    EXPECT_EQ(ReminderRules::parts(u"每天"_s, u"08:30:00"_s).time, u"08:30:00"_s);
    // Too short or malformed texts give short parts, never a crash.
    for (const char* type : {"一次性", "每天", "每月", "每年", "其它"}) {
        for (const QString& text : {QString(), u"3"_s, u"x-"_s}) {
            const auto p = ReminderRules::parts(QString::fromUtf8(type), text);
            // The parts together can hold no more characters than the text had: from "3" at most
            // one character may turn up, in whichever part.
            EXPECT_LE(p.date.size() + p.time.size() + p.day.size() + p.month.size(), text.size());
        }
    }
    EXPECT_EQ(ReminderRules::label(u"每月"_s), u"每月提醒"_s);
    // A type the rules do not know has an empty label. The test of 所有提醒 further down relies on
    // this for its 每周 row.
    EXPECT_EQ(ReminderRules::label(u"每周"_s), QString());
}

TEST(ReminderDays, OnlyADayThatComesIsAccepted)
{
    using ReminderRules::DayFault;
    struct Monthly {
        const char* day;
        DayFault fault;
    };
    // The day comes as text, and "5" is as good as "05". Empty text and 00 are refused like 32.
    for (const Monthly& c : {Monthly{"01", DayFault::None}, Monthly{"5", DayFault::None}, Monthly{"31", DayFault::None},
                             Monthly{"", DayFault::NoSuchDay}, Monthly{"00", DayFault::NoSuchDay},
                             Monthly{"32", DayFault::NoSuchDay}, Monthly{"45", DayFault::NoSuchDay}}) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(ReminderRules::monthlyDayFault(QString::fromUtf8(c.day)), c.fault);
    }
    struct Yearly {
        const char *month, *day;
        DayFault fault;
    };
    // The month is judged first: 13-45 is NoSuchMonth though its day is wrong too. Then comes the
    // day by itself, 01-45 being NoSuchDay, and last the two together, 02-30 being NotInMonth.
    for (const Yearly& c : {Yearly{"03", "01", DayFault::None}, Yearly{"12", "31", DayFault::None},
                            Yearly{"02", "29", DayFault::None}, // leap years
                            Yearly{"2", "28", DayFault::None}, Yearly{"02", "30", DayFault::NotInMonth},
                            Yearly{"02", "31", DayFault::NotInMonth}, Yearly{"04", "31", DayFault::NotInMonth},
                            Yearly{"13", "01", DayFault::NoSuchMonth}, Yearly{"00", "01", DayFault::NoSuchMonth},
                            Yearly{"", "01", DayFault::NoSuchMonth}, Yearly{"01", "", DayFault::NoSuchDay},
                            Yearly{"01", "00", DayFault::NoSuchDay}, Yearly{"01", "45", DayFault::NoSuchDay},
                            Yearly{"13", "45", DayFault::NoSuchMonth}}) {
        SCOPED_TRACE(std::string(c.month) + "-" + c.day);
        EXPECT_EQ(ReminderRules::yearlyDayFault(QString::fromUtf8(c.month), QString::fromUtf8(c.day)), c.fault);
    }
}

TEST_F(Reminders, SaveInsertsAndRewritesTheSameRow)
{
    reminder(u"每天"_s, u"08:00:00"_s);
    const qint64 id = Values::asInt(db.scalar(u"select [编号] from [事件提醒]"_s));
    ReminderRules::save(db, {id, u"0002"_s, u"李四"_s, u"138；010"_s, u"每年"_s, u"03-01 08:30:00"_s, u"续费"_s});
    // A single row with the old key shows that the second save added nothing. All six other fields
    // were given new values, so a column left out of the update would show.
    EXPECT_EQ(rows(db, u"事件提醒"_s, 7),
              QStringList{QString::number(id) + u"|0002|李四|138；010|每年|03-01 08:30:00|续费"_s});
}

TEST_F(Reminders, QueriesByTypeAndRange)
{
    reminder(u"每月"_s, ReminderRules::monthlyTime(5, u"09:00:00"_s));
    reminder(u"每月"_s, u"31 09:00:00"_s);
    reminder(u"每年"_s, u"12-15 10:00:00"_s);
    reminder(u"每年"_s, u"01-10 10:00:00"_s);
    reminder(u"一次性"_s, u"2025-07-01 08:00:00"_s);
    reminder(u"一次性"_s, u"2025-07-02 23:59:59"_s);
    reminder(u"每天"_s, u"08:30:00"_s);
    reminder(u"每天"_s, u"18:00:00"_s);
    // Kept as typed by an older version; positions they lack are never read.
    reminder(u"每月"_s, u"5"_s);
    // Without padding this text must stay out of the yearly query for 01-01 to 12-31, though it
    // means a day inside that range.
    reminder(u"每年"_s, u"1-1 08:00:00"_s);
    reminder(u"每周"_s, u"周一"_s);

    struct Case {
        Query q;
        const char *from, *to;
        QStringList expected;
    };
    // Both ends of a range count, and a range whose end lies before its start lists nothing: 12-01
    // to 01-31 does not run over the new year. One-time reminders are compared by day, so 23:59:59
    // on the last day is still in. Rows come in table order, which puts 12-15 before 01-10.
    const QList<Case> cases = {
        {Query::Monthly, "01", "10", {u"05 09:00:00"_s}},
        {Query::Monthly, "06", "31", {u"31 09:00:00"_s}},
        {Query::Monthly, "10", "01", {}},
        {Query::Yearly, "12-01", "01-31", {}},
        {Query::Yearly, "01-01", "12-31", {u"12-15 10:00:00"_s, u"01-10 10:00:00"_s}},
        {Query::Once, "2025-07-01", "2025-07-01", {u"2025-07-01 08:00:00"_s}},
        {Query::Once, "2025-07-02", "2025-07-02", {u"2025-07-02 23:59:59"_s}},
        {Query::Daily, "08:00:00", "12:00:00", {u"08:30:00"_s}},
        {Query::Daily, "18:00:00", "18:00:00", {u"18:00:00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        EXPECT_EQ(times(c.q, QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.expected);
    }
    // 所有提醒 lists every row in table order, with its label.
    ReminderRules::fillQuery(db, Query::All, {}, QDate(2025, 6, 30), 3);
    const QStringList all = rows(db, u"临时事件提醒"_s, 6);
    // Fatal on a mismatch, because the checks below index into the list. The eleven rows include
    // the three that the typed queries passed over.
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all[0], u"0001|张三|139；|每月提醒|05 09:00:00|内容"_s);
    EXPECT_EQ(all[8].section(u'|', 3, 4), u"每月提醒|5"_s);
    EXPECT_EQ(all[10].section(u'|', 3, 4), u"|周一"_s);
}

TEST_F(Reminders, BirthdaysFromTodayToNDaysAhead)
{
    const QDate today(2025, 6, 10);
    student(u"01"_s, QDate(1990, 6, 10)); // today
    student(u"02"_s, QDate(2001, 6, 17)); // +7
    student(u"03"_s, QDate(2002, 6, 18)); // +8
    student(u"04"_s, QDate(2003, 6, 9));  // yesterday
    student(u"05"_s, {});                 // no birthday
    // 0 days ahead means today alone, not an empty window.
    EXPECT_EQ(birthdays(today, 0), QStringList{u"01"_s});
    EXPECT_EQ(birthdays(today, 7), (QStringList{u"01"_s, u"02"_s}));

    // The row: number, name, phones joined (a missing one empty), enrolment, birth date.
    EXPECT_EQ(rows(db, u"生日提醒"_s, 5).value(1), u"02|某|139；|2020-09-01|2001-06-17"_s);
    // The query writes birthdays into the table of reminders, so the birth date takes the place of
    // the time and a fixed text that of the content.
    ReminderRules::fillQuery(db, Query::Birthdays, {}, today, 7);
    EXPECT_EQ(rows(db, u"临时事件提醒"_s, 6), (QStringList{u"01|某|139；|生日提醒|1990-06-10|学员生日提醒"_s,
                                                           u"02|某|139；|生日提醒|2001-06-17|学员生日提醒"_s}));
}

TEST_F(Reminders, BirthdaysAroundTheYearEndAndTheLeapDay)
{
    student(u"01"_s, QDate(2010, 1, 2));
    student(u"02"_s, QDate(2008, 2, 29));
    student(u"03"_s, QDate(2009, 3, 1));
    student(u"04"_s, QDate(2009, 12, 31));
    struct Case {
        QDate today;
        int days;
        QStringList listed;
    };
    const QList<Case> cases = {
        // This year's birthday only: 2 January is not "in 3 days" on 30 December.
        {QDate(2025, 12, 30), 3, {u"04"_s}}, {QDate(2024, 2, 29), 0, {u"02"_s}}, // leap year: on the day
        {QDate(2024, 2, 28), 0, {}},         {QDate(2025, 2, 28), 0, {u"02"_s}}, // common year: the 28th stands in
        {QDate(2025, 3, 1), 0, {u"03"_s}},   {QDate(2025, 2, 27), 1, {u"02"_s}}, {QDate(2025, 1, 1), 1, {u"01"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(u"yyyy-MM-dd"_s).toStdString());
        EXPECT_EQ(birthdays(c.today, c.days), c.listed);
        // The query on demand must pick the same students as the daily list, at the year end and
        // on the leap day too.
        ReminderRules::fillQuery(db, Query::Birthdays, {}, c.today, c.days);
        EXPECT_EQ(rows(db, u"临时事件提醒"_s, 1), c.listed);
    }
}

TEST_F(Reminders, DueTodayByType)
{
    reminder(u"每月"_s, u"31 09:00:00"_s);
    reminder(u"每年"_s, u"02-29 09:00:00"_s);
    reminder(u"每天"_s, u"23:59:59"_s);
    reminder(u"一次性"_s, u"2024-04-30 07:00:00"_s);
    reminder(u"每月"_s, u"30 09:00:00"_s);
    reminder(u"每月"_s, u"3"_s);             // malformed: skipped
    reminder(u"每年"_s, u"4-30 09:00:00"_s); // malformed: skipped
    reminder(u"一次性"_s, u"2024-04"_s);     // malformed: skipped
    struct Case {
        QDate today;
        QStringList due;
    };
    // Due rows keep table order: on 2024-04-30 the daily one precedes the one-time one and the
    // 30th, as they were saved. A yearly 02-29 reminder is not moved to 28 February in a common
    // year, unlike a birthday. On 2025-04-03 the monthly text "3" is not taken for the third.
    const QList<Case> cases = {
        {QDate(2024, 4, 30), {u"23:59:59"_s, u"2024-04-30 07:00:00"_s, u"30 09:00:00"_s}},
        {QDate(2024, 5, 31), {u"31 09:00:00"_s, u"23:59:59"_s}},
        {QDate(2024, 2, 29), {u"02-29 09:00:00"_s, u"23:59:59"_s}},
        {QDate(2025, 2, 28), {u"23:59:59"_s}},
        {QDate(2025, 3, 1), {u"23:59:59"_s}},
        {QDate(2025, 4, 3), {u"23:59:59"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(u"yyyy-MM-dd"_s).toStdString());
        EXPECT_EQ(due(c.today), c.due);
    }
    // No day-31 reminder in any 30-day month, nor in February.
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        // The daily list does not move the 31st to the last day of a shorter month.
        if (d.daysInMonth() < 31) {
            EXPECT_FALSE(due(d).contains(u"31 09:00:00"_s)) << d.toString(u"yyyy-MM-dd"_s).toStdString();
        }
    }
}

// The set statements give the rows a walk over every student and reminder
// gives, day by day over a leap and a common year.
TEST_F(Reminders, SetBasedListsEqualTheRowByRowWalk)
{
    // A fixed seed, so that a failing day can be reproduced.
    std::mt19937 rng(11);
    struct S {
        QString no;
        QDate born;
    };
    QList<S> students;
    for (int i = 0; i < 300; ++i) {
        // Padded to four digits, so that sorting the texts gives the order of the numbers.
        const QString no = u"%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        // Every tenth student has no birthday. The others are spread over 9000 days from 1990, and
        // the next step gives every 37th one the leap day.
        QDate born = i % 10 == 0 ? QDate() : QDate(1990, 1, 1).addDays(int(rng() % 9000));
        if (i % 37 == 1)
            born = QDate(2000, 2, 29);
        students.append({no, born});
    }
    std::shuffle(students.begin(), students.end(), rng); // inserted out of number order
    for (const S& s : students)
        student(s.no, s.born);
    // Sorted again after the shuffled insert: the birthday list has to come out in number order,
    // not in the order of insertion.
    std::sort(students.begin(), students.end(), [](const S& a, const S& b) { return a.no < b.no; });

    struct R {
        QString type, time;
    };
    QList<R> reminders;
    // 每周 is a type without a rule; the walk below never finds it due.
    const QStringList types = {u"一次性"_s, u"每天"_s, u"每月"_s, u"每年"_s, u"每周"_s};
    for (int i = 0; i < 200; ++i) {
        const QDate d = QDate(2024, 1, 1).addDays(int(rng() % 731));
        const QString type = types[int(rng() % types.size())];
        QString time = type == u"一次性"_s ? ReminderRules::onceTime(d, u"08:00:00"_s)
                       : type == u"每月"_s ? ReminderRules::monthlyTime(d.day(), u"08:00:00"_s)
                       : type == u"每年"_s ? ReminderRules::yearlyTime(d.month(), d.day(), u"08:00:00"_s)
                                           : u"08:00:00"_s;
        // Some texts are cut to 0 to 3 characters to stand for malformed ones. A daily reminder
        // stays due whatever its text.
        if (i % 23 == 0)
            time = time.left(int(rng() % 4));
        reminders.append({type, time});
        reminder(type, time);
    }

    // Birthdays fall on the window's first and last day on many of the days
    // walked, so a window off by one day shows.
    int onFirstDay = 0, onLastDay = 0;
    for (QDate today(2024, 1, 1); today.year() <= 2025; today = today.addDays(1)) {
        // The window runs from 0 to 9 days, so its length changes from day to day.
        const int days = today.dayOfYear() % 10;
        QStringList born;
        for (const S& s : students) {
            if (!s.born.isValid())
                continue;
            const bool leapDay = s.born.month() == 2 && s.born.day() == 29;
            // In a common year 29 February is no valid date, so the 28th stands in for it.
            const QDate birthday = leapDay && !QDate::isLeapYear(today.year())
                                       ? QDate(today.year(), 2, 28)
                                       : QDate(today.year(), s.born.month(), s.born.day());
            // The birthday is taken in today's year only, so the window does not reach into
            // January: on 2024-12-30 it is five days long and still leaves out 1 January.
            if (today <= birthday && birthday <= today.addDays(days))
                born << s.no;
            onFirstDay += birthday == today;
            // With 0 days the first and the last day are the same; it is then counted as a first
            // day only.
            onLastDay += days > 0 && birthday == today.addDays(days);
        }
        QStringList dueTimes;
        for (const R& r : reminders) {
            // The size check matters for cut monthly texts: "15 08:00:00" cut to "1" would
            // otherwise be due on the first. Cut to "15" it still names its day and is due.
            const bool due = (r.type == u"一次性"_s && r.time.left(10) == today.toString(u"yyyy-MM-dd"_s))
                             || r.type == u"每天"_s
                             || (r.type == u"每月"_s && r.time.size() >= 2 && r.time.left(2).toInt() == today.day())
                             || (r.type == u"每年"_s && r.time.left(5) == today.toString(u"MM-dd"_s));
            if (due)
                dueTimes << r.time;
        }
        const auto counts = ReminderRules::fillDaily(db, today, days);
        // Must come before due(), which fills the birthday list again for 0 days.
        ASSERT_EQ(rows(db, u"生日提醒"_s, 1), born) << today.toString(u"yyyy-MM-dd"_s).toStdString();
        ASSERT_EQ(due(today), dueTimes) << today.toString(u"yyyy-MM-dd"_s).toStdString();
        ASSERT_EQ(counts.birthdays, born.size());
        ASSERT_EQ(counts.reminders, dueTimes.size());
    }
    // Shows that the edges of the window were really met often, so that the comparison above means
    // something.
    EXPECT_GT(onFirstDay, 100);
    EXPECT_GT(onLastDay, 100);
}

TEST_F(Reminders, RebuildingAListIsAllOrNothing)
{
    student(u"01"_s, QDate(2000, 6, 12));
    reminder(u"每天"_s, u"08:00:00"_s);
    const QDate today(2025, 6, 10);
    // What an earlier run left stays until a rebuild goes through.
    ReminderRules::fillQuery(db, Query::All, {}, today, 0);
    harness::failEachStatement(db, [&] { ReminderRules::fillDaily(db, today, 3); });
    // The birthday on 12 June lies two days after 10 June, inside the window of three, so the run
    // that goes through lists it.
    EXPECT_EQ(rows(db, u"生日提醒"_s, 1), QStringList{u"01"_s});
    harness::failEachStatement(db, [&] { ReminderRules::fillQuery(db, Query::Birthdays, {}, today, 3); });
    EXPECT_EQ(rows(db, u"临时事件提醒"_s, 4), QStringList{u"01|某|139；|生日提醒"_s});
}

TEST_F(Reminders, ShowAtStartIsStored)
{
    // Both values are written and read back, so a default that happens to match one of them cannot
    // pass the test.
    for (bool on : {false, true}) {
        ReminderRules::setShowAtStart(db, on);
        EXPECT_EQ(Values::asBool(db.scalar(u"select [启动提醒] from [其它设置]"_s)), on);
    }
}
