/*
 * Checks what the student screens rely on: search filters, number padding, attendance counts,
 * study records and the check-in history. The first tests only compare strings; the others start a
 * whole system and work on its database and on the datasets of the global kelvraDMForm. The
 * history is copied into a work table that a dataset then shows, so the tests compare both. The
 * search tests put students in by SQL, build their pinyin and run each filter through two lists.
 */
#include "data/kelvradm.h"
#include "demodata.h"
#include "rules/students/studentrules.h"
#include "data/filtertext.h"
#include "rules/admin/preferences.h"
#include "rules/students/pinyin.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The typed text is trimmed and its quotes are doubled before it goes into both conditions. An
// empty text gives '**', which is still a complete filter. The phone separator is written even if
// both numbers are empty.
TEST(StudentRules, FilterTextAndPhone)
{
    struct Case {
        QString typed, filter;
    };
    const Case cases[] = {
        {u"张"_s, u"[学员编号] like '*张*' or [学员姓名] like '*张*'"_s},
        {u"  0001 "_s, u"[学员编号] like '*0001*' or [学员姓名] like '*0001*'"_s},
        {u"O'Neil"_s, u"[学员编号] like '*O''Neil*' or [学员姓名] like '*O''Neil*'"_s},
        {u"''"_s, u"[学员编号] like '*''''*' or [学员姓名] like '*''''*'"_s},
        {u""_s, u"[学员编号] like '**' or [学员姓名] like '**'"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(StudentRules::numberOrNameFilter(c.typed), c.filter);
    }
    EXPECT_EQ(StudentRules::contactPhone(u"13800000000"_s, u"0571-8888"_s), u"13800000000；0571-8888"_s);
    EXPECT_EQ(StudentRules::contactPhone({}, {}), u"；"_s);
}

// Pads with zeros up to the numbering width, so 12 at width 4 becomes 0012. Anything that is not
// purely digits, is already wide enough or has no width to reach gives an empty result, which
// tells the caller to use the text as typed. The full-width digit is refused, so the test for
// digits must cover 0 to 9 only; QChar::isDigit would let it through.
TEST(StudentRules, NumberTypedWithoutItsPadding)
{
    struct Case {
        const char* typed;
        int digits;
        const char* padded; // empty: not a number to pad
    };
    const Case cases[] = {
        {"1", 4, "0001"}, {"12", 4, "0012"}, {" 7 ", 6, "000007"}, {"0012", 4, ""}, // already that wide
        {"12345", 4, ""}, {"1", 0, ""},                                             // no numbering width
        {"1", 1, ""},     {"", 4, ""},       {"1a", 4, ""},        {"张三", 4, ""},
        {"1 2", 4, ""},   {"-1", 4, ""},     {"１", 4, ""}, // a full-width digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(StudentRules::paddedNumber(QString::fromUtf8(c.typed), c.digits), QString::fromUtf8(c.padded));
    }
}

class StudentRulesOnData : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override { ASSERT_TRUE(sys.start()); }
    // Writes a check-in directly, with an empty student name. Passing an invalid QVariant as
    // courseNo stores a null course number, which some rules treat differently.
    void checkIn(const QString& number, const QString& course, const QDateTime& at, const QVariant& courseNo = u"K01"_s)
    {
        sys.db().exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                      "values (:xybh,'',:t,:kcbh,:kcmc)"_s,
                      {{u"xybh"_s, number}, {u"t"_s, at}, {u"kcbh"_s, courseNo}, {u"kcmc"_s, course}});
    }
    // Day d of November 2026, at nine unless another hour is given.
    static QDateTime day(int d, int h = 9) { return QDateTime(QDate(2026, 11, d), QTime(h, 0)); }
};

// Student 000001 has four check-ins, but the one without a course number doesn't count, which
// leaves 3. The numbers 0000011 and 00000 would show up a comparison by prefix or pattern instead
// of equality.
TEST_F(StudentRulesOnData, AttendanceCountsTheStudentsCheckinsOnly)
{
    checkIn(u"000001"_s, u"钢琴"_s, day(1));
    checkIn(u"000001"_s, u"钢琴"_s, day(2));
    checkIn(u"000001"_s, u"书法"_s, day(2, 10));
    checkIn(u"000002"_s, u"钢琴"_s, day(1));
    checkIn(u"0000011"_s, u"钢琴"_s, day(1));
    // count([课程编号]): a check-in without a course number is not counted.
    checkIn(u"000001"_s, u"试听"_s, day(3), QVariant());
    struct Case {
        QString number;
        qint64 count;
    };
    for (const Case& c :
         {Case{u"000001"_s, 3}, Case{u"000002"_s, 1}, Case{u"000003"_s, 0}, Case{u""_s, 0}, Case{u"00000"_s, 0}}) {
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(StudentRules::attendanceCount(c.number), c.count);
    }
    // This query dataset is shared through the form, so the count must not leave it open.
    EXPECT_FALSE(kelvraDMForm->ADOQ_change.isOpen());
}

// The steps build on each other: the first save of a student inserts a row and later ones update
// it. Saving blanks empties the text but keeps the row, so the count stays at 1. Line breaks
// inside the text survive the trimming.
TEST_F(StudentRulesOnData, StudyRecordIsOneTrimmedRowPerStudent)
{
    struct Step {
        QString number, typed, read;
        qint64 rows; // of that student, after saving
    };
    const Step steps[] = {
        {u"000001"_s, u"  第一次  "_s, u"第一次"_s, 1},
        {u"000001"_s, u"第二次\n第二行"_s, u"第二次\n第二行"_s, 1},
        {u"000002"_s, u"   "_s, u""_s, 1},
        {u"000002"_s, u"有了"_s, u"有了"_s, 1},
        {u"000001"_s, u""_s, u""_s, 1},
    };
    // A student without a row reads as empty text, just like one whose record was cleared.
    EXPECT_EQ(StudentRules::studyRecord(u"000001"_s), QString());
    for (const Step& s : steps) {
        SCOPED_TRACE((s.number + u" "_s + s.typed).toStdString());
        StudentRules::saveStudyRecord(s.number, s.typed);
        EXPECT_EQ(StudentRules::studyRecord(s.number), s.read);
        EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员学习情况] where [学员编号]=:n"_s,
                                                {{u"n"_s, s.number}})),
                  s.rows);
    }
    // The last step cleared 000001; the other student's text must not have gone with it.
    EXPECT_EQ(StudentRules::studyRecord(u"000002"_s), u"有了"_s);
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员学习情况]"_s)), 2);
}

// The check-ins go in out of date order, so only sorting by time gives the expected numbering.
// Unlike the attendance count, the history also lists a check-in without a course number.
TEST_F(StudentRulesOnData, CheckinHistoryIsNumberedNewestFirstInEitherWorkTable)
{
    checkIn(u"000001"_s, u"钢琴"_s, day(1));
    checkIn(u"000001"_s, u"书法"_s, day(3));
    checkIn(u"000001"_s, u"舞蹈"_s, day(2), QVariant());
    checkIn(u"000002"_s, u"钢琴"_s, day(5));
    struct Case {
        QString number;
        QStringList rows; // 序号 课程名称 登记时间
    };
    // The first student comes back after an empty history, to show that each fill replaces the one
    // before, in both directions.
    const Case cases[] = {
        {u"000001"_s, {u"1 书法 2026-11-03 09:00:00"_s, u"2 舞蹈 2026-11-02 09:00:00"_s, u"3 钢琴 2026-11-01 09:00:00"_s}},
        {u"000002"_s, {u"1 钢琴 2026-11-05 09:00:00"_s}},
        {u"000003"_s, {}},
        {u"000001"_s, {u"1 书法 2026-11-03 09:00:00"_s, u"2 舞蹈 2026-11-02 09:00:00"_s, u"3 钢琴 2026-11-01 09:00:00"_s}},
    };
    // Each dataset has its own work table, and the same rule must serve both.
    for (Dataset* scratch : {&kelvraDMForm->ADODS_tmpskdj, &kelvraDMForm->ADODS_mjskdj}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((scratch->name() + u" "_s + c.number).toStdString());
            StudentRules::fillCheckinHistory(*scratch, c.number);
            QStringList shown;
            for (int r = 0; r < scratch->rowCount(); ++r)
                shown << Values::display(scratch->valueAt(r, 0), scratch->fieldKind(0)) + u' '
                             + scratch->valueAt(r, 1).toString() + u' '
                             + Values::display(scratch->valueAt(r, 2), scratch->fieldKind(2));
            EXPECT_EQ(shown, c.rows);
            // After a fill the first row is current; with no rows there is none, shown as -1.
            EXPECT_EQ(scratch->currentRow(), c.rows.isEmpty() ? -1 : 0);
            // The table holds what the dataset shows, nothing left from before.
            EXPECT_EQ(Values::asInt(sys.db().scalar(
                          u"select count(*) from ["_s
                          + (scratch == &kelvraDMForm->ADODS_tmpskdj ? u"临时上课登记"_s : u"临时门禁登记"_s) + u"]"_s)),
                      c.rows.size());
            EXPECT_FALSE(sys.db().inTransaction());
        }
    }
}

// The history is built by one statement; on a generated school (and moments
// checked in twice) it holds what the row-by-row walk over ADOQ_xyskW gave:
// the same rows, numbered 1, 2, 3, ... in the same order.
TEST_F(StudentRulesOnData, CheckinHistoryMatchesTheRowByRowWalk)
{
    DemoOptions o;
    o.students = 40;
    o.checkinsPerStudent = 30;
    o.seed = 3;
    o.today = QDate(2026, 11, 30);
    fillDemoData(sys.db(), o);
    // Three check-ins at the same moment: the time alone can't order them, so the statement has to
    // break ties just as the walk does.
    for (const QString& course : {u"钢琴"_s, u"书法"_s, u"舞蹈"_s})
        checkIn(u"000003"_s, course, day(20));
    checkIn(u"000004"_s, u"钢琴"_s, day(21), QVariant());

    TkelvraDMForm& dm = *kelvraDMForm;
    // The reference result: the query's own order, numbered from 1 while stepping through it.
    const auto walk = [&](const QString& number) {
        QStringList rows;
        dm.ADOQ_xyskW.reopen({{u"xybh"_s, number}});
        int n = 0;
        for (dm.ADOQ_xyskW.first(); !dm.ADOQ_xyskW.eof(); dm.ADOQ_xyskW.next())
            rows << QString::number(++n) + u' ' + dm.ADOQ_xyskW.asString(u"课程名称"_s) + u' '
                        + dm.ADOQ_xyskW.asString(u"登记时间"_s);
        return rows;
    };
    QStringList numbers = {u"XXXYYYZZZ"_s};
    for (int i = 1; i <= o.students; ++i)
        numbers << demoStudentNumber(i);
    int checkins = 0;
    for (const QString& number : numbers) {
        SCOPED_TRACE(number.toStdString());
        const QStringList expected = walk(number);
        checkins += int(expected.size());
        Dataset& scratch = dm.ADODS_tmpskdj;
        // The return value is the number of rows written, 0 for a student without check-ins.
        EXPECT_EQ(StudentRules::fillCheckinHistory(scratch, number), expected.size());
        QStringList inTable, shown;
        Dataset& q = dm.ADOQ_change;
        // Sorting by rowid shows the order in which the rows were inserted, so a wrong order can't
        // hide behind correct numbers.
        q.openSql(u"select * from [临时上课登记] order by rowid"_s);
        for (q.first(); !q.eof(); q.next())
            inTable << q.asString(u"序号"_s) + u' ' + q.asString(u"课程名称"_s) + u' ' + q.asString(u"登记时间"_s);
        q.close();
        for (int r = 0; r < scratch.rowCount(); ++r)
            shown << Values::asString(scratch.valueAt(r, 0)) + u' ' + Values::asString(scratch.valueAt(r, 1)) + u' '
                         + Values::asString(scratch.valueAt(r, 2));
        EXPECT_EQ(inTable, expected);
        EXPECT_EQ(shown, expected);
    }
    // Comparing empty lists would prove nothing, so more than 400 check-ins must have been
    // compared in total.
    EXPECT_GT(checkins, 40 * 10);
}

// Each write fails at every one of its statements in turn and leaves every
// table as it was; the work table's dataset then shows what the file holds.
TEST_F(StudentRulesOnData, WritesAreAllOrNothing)
{
    Database& db = sys.db();
    StudentRules::saveStudyRecord(u"000001"_s, u"旧"_s);
    struct Case {
        const char* what;
        QString number, text;
    };
    // 000001 already has a record and takes the update path; 000009 has none and takes the insert
    // path.
    for (const Case& c : {Case{"update", u"000001"_s, u"新"_s}, Case{"insert", u"000009"_s, u"新的"_s}}) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(harness::failEachStatement(db, [&] { StudentRules::saveStudyRecord(c.number, c.text); }), 1);
        // The harness ends with a run that gets through, so the new text is stored by now.
        EXPECT_EQ(StudentRules::studyRecord(c.number), c.text);
    }

    checkIn(u"000001"_s, u"钢琴"_s, day(1));
    checkIn(u"000001"_s, u"书法"_s, day(2));
    checkIn(u"000002"_s, u"舞蹈"_s, day(3));
    Dataset& scratch = kelvraDMForm->ADODS_tmpskdj;
    // Puts one row of another student into the work table first, so a failed refill has something
    // that must survive.
    StudentRules::fillCheckinHistory(scratch, u"000002"_s);
    // Runs as the harness's extra check: after a rolled back fill the dataset must not go on
    // showing rows the table doesn't have.
    const auto shownMatchesTheFile = [&] {
        EXPECT_EQ(scratch.rowCount(), Values::asInt(db.scalar(u"select count(*) from [临时上课登记]"_s)));
    };
    EXPECT_GT(harness::failEachStatement(
                  db, [&] { StudentRules::fillCheckinHistory(scratch, u"000001"_s); }, shownMatchesTheFile),
              1);
    // The successful run replaced the single row of 000002 by the two of 000001, with the later
    // one, 书法, on top.
    ASSERT_EQ(scratch.rowCount(), 2);
    EXPECT_EQ(scratch.valueAt(0, 1).toString(), u"书法"_s);
}

// Adds six students whose numbers, names and phones overlap on purpose: 0001 also occurs inside a
// mobile number, and 王小明 and 汪晓梅 share the initials wxm.
class StudentSearch : public StudentRulesOnData {
protected:
    void SetUp() override
    {
        // The base has to start the system first, since the inserts below need its database.
        StudentRulesOnData::SetUp();
        // clang-format off
        const struct { const char* number; const char* name; const char* mobile; const char* fixed; } rows[] = {
            {"0001", "王小明", "13812345678", "0571-88886666"}, {"0002", "汪晓梅", "13900001111", ""},
            {"0012", "单小明", "", "010-66778899"},          {"0120", "李娜", "", ""},
            {"1234", "O'Neil张", "", ""},                     {"2001", "钱01", "18600000120", ""},
        };
        // clang-format on
        for (const auto& r : rows)
            sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[学员状态]) "
                          "values (:n,:m,:yd,:gd,'正常')"_s,
                          {{u"n"_s, QString::fromUtf8(r.number)},
                           {u"m"_s, QString::fromUtf8(r.name)},
                           {u"yd"_s, QString::fromUtf8(r.mobile)},
                           {u"gd"_s, QString::fromUtf8(r.fixed)}});
        // The rows went in by plain SQL, which writes no pinyin, so it is built here, after the
        // last insert.
        Pinyin::fillAll(sys.db());
    }

    // The numbers a list shows under the filter: the picker's list (matched
    // in memory) and the roster's (matched by the engine) must agree.
    static QStringList found(const QString& filter)
    {
        // One list of numbers per dataset. The comparison at the end includes the order, and the
        // first list stands for both.
        QStringList lists[2];
        Dataset* sets[2] = {&kelvraDMForm->ADODS_cxxy, &kelvraDMForm->ADODS_listxyxx};
        for (int i = 0; i < 2; ++i) {
            Dataset& ds = *sets[i];
            // Closed before the filter changes, so that opening it again reads the rows under the
            // new one.
            ds.close();
            ds.setFilter(filter);
            ds.setFiltered(true);
            ds.open();
            for (int r = 0; r < ds.rowCount(); ++r)
                lists[i].append(Values::asString(ds.valueAt(r, ds.fieldIndex(u"学员编号"_s))));
            ds.closeFiltered();
        }
        EXPECT_EQ(lists[0], lists[1]) << filter.toStdString();
        return lists[0];
    }
};

// For these texts the wider search must add nothing to a plain match on number and name. The lone
// quote and the asterisk check that special characters act the same in both filters.
TEST_F(StudentSearch, NumbersAndNamesFindTheSameRowsAsBefore)
{
    for (const QString& typed : {u"0"_s, u"01"_s, u"12"_s, u"0001"_s, u"1234"_s, u"2001"_s, u"王"_s, u"小明"_s,
                                 u"李娜"_s, u"O'Neil"_s, u"'"_s, u"*"_s, u"无此人"_s, u"钱0"_s}) {
        SCOPED_TRACE(typed.toStdString());
        // Built by hand from number and name alone, as the yardstick.
        const QString before = FilterText::anyOf(
            {FilterText::contains(u"学员编号"_s, typed), FilterText::contains(u"学员姓名"_s, typed)});
        // 0001 and 1234 are in phones too, but they are numbers.
        EXPECT_EQ(found(StudentRules::numberOrNameFilter(typed)), found(before));
    }
}

// Pinyin matches by initials, in full or by its beginning, whatever the case. 单小明 is found under
// both readings of 单, shan and dan. Digits reach the phones when no student number contains them:
// 8888 is in no number, so it finds 0001 by the fixed phone.
TEST_F(StudentSearch, PinyinAndPhonesFindStudentsInEveryList)
{
    struct Case {
        QString typed;
        QStringList numbers;
    };
    // clang-format off
    const Case cases[] = {
        {u"wxm"_s, {u"0001"_s, u"0002"_s}}, {u"WangXiaoMing"_s, {u"0001"_s}}, {u"wangx"_s, {u"0001"_s, u"0002"_s}},
        {u"shanxiaoming"_s, {u"0012"_s}}, {u"danx"_s, {u"0012"_s}}, {u"lina"_s, {u"0120"_s}},
        {u"oneil"_s, {u"1234"_s}},        // the Latin part of a name, in either case
        {u"o'neil"_s, {u"1234"_s}},       // and as written, by the name
        {u"8888"_s, {u"0001"_s}}, {u"66778899"_s, {u"0012"_s}}, {u"6000"_s, {u"2001"_s}},
        {u"qian"_s, {u"2001"_s}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(found(StudentRules::numberOrNameFilter(c.typed)), c.numbers);
    }
    // Switched off, the name and number alone.
    Preferences::save(sys.db(), {{Pinyin::kSearchSetting, 0}});
    // The same wxm found two students above, so the changed setting takes effect with the next
    // filter built, without a restart.
    EXPECT_TRUE(found(StudentRules::numberOrNameFilter(u"wxm"_s)).isEmpty());
    EXPECT_EQ(found(StudentRules::numberOrNameFilter(u"0001"_s)), QStringList{u"0001"_s});
}
