/*
 * Checks the way from a spreadsheet to stored students: reading CSV or workbook cells as text,
 * guessing which column feeds which field, checking each row and writing the accepted ones. The
 * sheet and mapping tests work on values or temporary files alone. The check and write tests start
 * a whole system with a fixed clock and one student already on file. Checking and writing take the
 * same input, the data rows without their titles plus a mapping by column position.
 */
#include "rules/students/studentimport.h"
#include "rules/students/pinyin.h"
#include "rules/students/sheetfile.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;
using StudentImport::Row;

namespace {

// Marked UTF-8 and unmarked GBK must both give the same Chinese titles. Empty rows in the middle
// stay, so later rows keep their line numbers, while those at the end are dropped. The guarding
// apostrophe goes only where a formula character follows: '=1+2 loses it, 'a keeps it.
TEST(SheetFile, CsvCellsInEveryEncodingAndQuoting)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QStringList> rows;
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8 with its mark, CRLF", "\xEF\xBB\xBF学员编号,学员姓名\r\n0001,张三\r\n",
         {{u"学员编号"_s, u"学员姓名"_s}, {u"0001"_s, u"张三"_s}}},
        {"GBK", "\xD1\xA7\xD4\xB1\xB1\xE0\xBA\xC5,x\n0002,\xD5\xC5\xC8\xFD\n",
         {{u"学员编号"_s, u"x"_s}, {u"0002"_s, u"张三"_s}}},
        {"quotes, commas and lines inside", "a,\"b,c\",\"say \"\"hi\"\"\"\n\"two\nlines\",,\n",
         {{u"a"_s, u"b,c"_s, u"say \"hi\""_s}, {u"two\nlines"_s, u""_s, u""_s}}},
        {"no line end, trailing empty rows", "x,y\n1,2\n,\n\n1", {{u"x"_s, u"y"_s}, {u"1"_s, u"2"_s}, {u""_s, u""_s}, {u""_s}, {u"1"_s}}},
        {"trailing empty rows dropped", "x\n1\n\n,\n", {{u"x"_s}, {u"1"_s}}},
        // what the export guarded against formulas reads back as it was
        {"formula guard", "'=1+2,'+86 138,\"'-x,y\",'a\n", {{u"=1+2"_s, u"+86 138"_s, u"-x,y"_s, u"'a"_s}}},
        {"nothing", "", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetFile::Sheet s = SheetFile::readCsv(c.bytes);
        EXPECT_TRUE(s.problem.isEmpty()) << s.problem.toStdString();
        EXPECT_EQ(s.rows, c.rows);
    }
    // A quote still open at the end of the data is reported as a problem instead of being closed
    // quietly.
    EXPECT_FALSE(SheetFile::readCsv("a,\"open\n").problem.isEmpty());
}

// Days count from 1899-12-30, which makes 61 the first of March 1900. The fraction is the time of
// day, rounded to the second: 45901.999999999 is a fraction of a millisecond short of midnight, so
// it becomes the next day, and a time of midnight is not printed.
TEST(SheetFile, SerialNumbersAsDates)
{
    struct Case {
        double serial;
        const char* text;
    };
    for (const Case& c : {Case{45901, "2025-09-01"}, Case{61, "1900-03-01"}, Case{45901.5, "2025-09-01 12:00:00"},
                          Case{45901.999999999, "2025-09-02"}, Case{36526.0416666667, "2000-01-01 01:00:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SheetFile::serialDateText(c.serial), QString::fromLatin1(c.text));
    }
}

// A workbook as another program writes it: shared strings (or inline ones),
// numbers, dates as serial numbers under a date format, a gap in a row.
TEST(SheetFile, WorkbookCellsAsTexts)
{
    QTemporaryDir dir;
    for (const bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const QString path = dir.filePath(inlineStrings ? u"inline.xlsx"_s : u"shared.xlsx"_s);
        lxw_workbook_options options{};
        // In constant memory mode libxlsxwriter puts strings into the cells instead of a shared
        // table, which gives the second storage form. That mode also needs rows written from top
        // to bottom, so keep the order of the writes below.
        options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
        options.tmpdir = nullptr;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
        lxw_format* day = workbook_add_format(book);
        // The quoted Chinese characters are literal text; the reader has to recognise a date
        // format by the y, m and d around them.
        format_set_num_format(day, "yyyy\"年\"m\"月\"d\"日\"");
        lxw_format* money = workbook_add_format(book);
        format_set_num_format(money, "0.00");
        worksheet_write_string(sheet, 0, 0, "学员编号", nullptr);
        worksheet_write_string(sheet, 0, 1, "姓名", nullptr);
        worksheet_write_string(sheet, 0, 3, "生日", nullptr);
        worksheet_write_string(sheet, 0, 4, "金额", nullptr);
        worksheet_write_string(sheet, 1, 0, "0001", nullptr);
        worksheet_write_string(sheet, 1, 1, "张三 & \"李\" <四>", nullptr);
        // Stored as a number, yet it must read back with all eleven digits, without an exponent or
        // a decimal point. Its column has no title, so the title row gets an empty cell there.
        worksheet_write_number(sheet, 1, 2, 13812345678.0, nullptr);
        lxw_datetime birth{2010, 5, 6, 0, 0, 0};
        worksheet_write_datetime(sheet, 1, 3, &birth, day);
        // The text comes from the value and not from its format: 12.5 is expected, not 12.50.
        worksheet_write_number(sheet, 1, 4, 12.5, money);
        // Row index 2 is skipped on purpose and must come back as an empty row, so that 42 stays
        // in the fourth.
        worksheet_write_number(sheet, 3, 0, 42, nullptr);
        // Closing writes the file and frees the workbook, so book, sheet and the formats must not
        // be used after this.
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

        const SheetFile::Sheet s = SheetFile::read(path);
        EXPECT_TRUE(s.problem.isEmpty()) << s.problem.toStdString();
        const QList<QStringList> expected = {
            {u"学员编号"_s, u"姓名"_s, u""_s, u"生日"_s, u"金额"_s},
            {u"0001"_s, u"张三 & \"李\" <四>"_s, u"13812345678"_s, u"2010-05-06"_s, u"12.5"_s},
            {},
            {u"42"_s},
        };
        EXPECT_EQ(s.rows, expected);
    }
    // Not a workbook at all.
    QFile junk(dir.filePath(u"junk.xlsx"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The name says xlsx but the content doesn't, so reading must end in a reported problem.
    junk.write("not a zip");
    junk.close();
    EXPECT_FALSE(SheetFile::read(junk.fileName()).problem.isEmpty());
    EXPECT_FALSE(SheetFile::read(dir.filePath(u"missing.csv"_s)).problem.isEmpty());
}

// The result has one entry per column, empty where no field fits. Blanks around and inside a title
// are ignored. If two columns could feed the same field, an exact title wins even when it stands
// further right; between 姓名 and 名字 the first one wins.
TEST(StudentImport, ColumnsAreGuessedFromTheirTitles)
{
    struct Case {
        QStringList titles, mapping;
    };
    // clang-format off
    const Case cases[] = {
        {StudentImport::fields(), StudentImport::fields()},   // the roster's own export
        {{u"学号"_s, u" 姓 名 "_s, u"手机"_s, u"生日"_s, u"身份证号"_s, u"班级"_s},
         {u"学员编号"_s, u"学员姓名"_s, u"移动电话"_s, u"学员生日"_s, u"证件号码"_s, u""_s}},
        // a field goes to one column, its own title before another word for it
        {{u"电话"_s, u"移动电话"_s, u"姓名"_s, u"学员姓名"_s}, {u""_s, u"移动电话"_s, u""_s, u"学员姓名"_s}},
        {{u"姓名"_s, u"名字"_s}, {u"学员姓名"_s, u""_s}},
        {{}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.join(u',').toStdString());
        EXPECT_EQ(StudentImport::guessMapping(c.titles), c.mapping);
    }
}

// Starts each test with student 000007 on file, which serves both as a duplicate and as a taken
// number for automatic numbering.
class ImportCheck : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        // An empty enrolment date is filled with today, so today has to be a known day.
        Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(10, 0)));
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values ('000007','老生','正常')"_s);
    }
    // The fixed time is set through a static call and would outlast the test object, so it is
    // lifted again here.
    void TearDown() override { Clock::setFixed({}); }
    // Switches automatic numbering on or off and sets the width to six digits, as in 000009.
    void numbering(bool automatic)
    {
        sys.db().exec(u"update [其它设置] set [自动编号]=:a,[编号位数]=6"_s, {{u"a"_s, automatic ? 1 : 0}});
    }
    // Entry i names the field that cell i of a row goes to.
    const QStringList mapping = {u"学员编号"_s, u"学员姓名"_s, u"入学时间"_s, u"学员生日"_s, u"学员状态"_s};
};

// Rows are judged against the database and against earlier rows of the same sheet. 000001 is
// accepted the first time and refused the second, with a message that names the line of the first.
TEST_F(ImportCheck, EveryRowIsCheckedAsRegistrationChecksIt)
{
    numbering(false);
    struct Case {
        QStringList cells;
        QString refusal; // empty: accepted
    };
    // clang-format off
    const Case cases[] = {
        {{u"000001"_s, u"张三"_s, u"2025-09-01"_s, u"2010-05-06"_s, u"正常"_s}, {}},
        {{u" 000002 "_s, u" 李四 "_s, u"2025/9/1"_s, u""_s, u""_s}, {}},
        {{u"000003"_s, u"王五"_s, u"2025年9月1日"_s, u"2010.5.6"_s, u"已毕业"_s}, {}},
        {{u"000004"_s, u"赵六"_s, u""_s, u""_s, u""_s}, {}},                       // enrolled today
        {{u""_s, u"无号"_s, u"2025-09-01"_s, u""_s, u""_s}, u"学员编号不能为空！"_s},
        {{u"000005"_s, u"  "_s, u"2025-09-01"_s, u""_s, u""_s}, u"学员姓名不能为空！"_s},
        {{u"000007"_s, u"重号"_s, u"2025-09-01"_s, u""_s, u""_s}, u"重复的学员编号！（已有此编号的学员）"_s},
        {{u"000001"_s, u"又一个"_s, u"2025-09-01"_s, u""_s, u""_s}, u"重复的学员编号！（与第2行相同）"_s},
        {{u"000008"_s, u"错日"_s, u"2025-02-30"_s, u""_s, u""_s}, u"入学时间“2025-02-30”不是日期！"_s},
        {{u"000009"_s, u"错生日"_s, u"2025-09-01"_s, u"去年"_s, u""_s}, u"学员生日“去年”不是日期！"_s},
        {{u"000010"_s, u"短行"_s}, {}},                                             // missing cells are empty
    };
    // clang-format on
    QList<QStringList> rows;
    for (const Case& c : cases)
        rows.append(c.cells);
    const QList<Row> checked = StudentImport::check(rows, mapping);
    ASSERT_EQ(checked.size(), std::size(cases));
    for (int i = 0; i < checked.size(); ++i) {
        SCOPED_TRACE(cases[i].cells.join(u',').toStdString());
        EXPECT_EQ(checked[i].line, i + 2);
        EXPECT_EQ(checked[i].refusal, cases[i].refusal);
    }
    // The second row shows the tidying: blanks trimmed, a date with slashes and single digits
    // understood, an empty birthday left invalid and an empty status turned into 正常.
    const Registration::Student& li = checked[1].student;
    EXPECT_EQ(li.number, u"000002"_s);
    EXPECT_EQ(li.name, u"李四"_s);
    EXPECT_EQ(li.enrolled, QDate(2025, 9, 1));
    EXPECT_FALSE(li.birthday.isValid());
    EXPECT_EQ(li.status, u"正常"_s);
    EXPECT_EQ(checked[2].student.birthday, QDate(2010, 5, 6));
    EXPECT_EQ(checked[2].student.status, u"已毕业"_s);
    // No enrolment date was given, so it is the day the clock was fixed to.
    EXPECT_EQ(checked[3].student.enrolled, QDate(2026, 12, 21));
}

// Numbers given in the sheet are reserved before empty ones are filled. With 000007 on file and
// 000008 in the third row, the first row gets 000009 and the second 000010. x1 is kept as typed,
// and the nameless last row still uses up 000011 although it is refused.
TEST_F(ImportCheck, AutomaticNumberingFillsEmptyNumbersPastEveryTakenOne)
{
    numbering(true);
    // 000007 is on file; the file gives 000008 itself further down.
    const QList<QStringList> rows = {
        {u""_s, u"甲"_s}, {u""_s, u"乙"_s}, {u"000008"_s, u"丙"_s}, {u"x1"_s, u"丁"_s}, {u""_s, u""_s},
    };
    const QList<Row> checked = StudentImport::check(rows, mapping);
    QStringList numbers, refusals;
    for (const Row& r : checked) {
        numbers.append(r.student.number);
        refusals.append(r.refusal);
    }
    EXPECT_EQ(numbers, QStringList({u"000009"_s, u"000010"_s, u"000008"_s, u"x1"_s, u"000011"_s}));
    EXPECT_EQ(refusals, QStringList({u""_s, u""_s, u""_s, u""_s, u"学员姓名不能为空！"_s}));
}

TEST_F(ImportCheck, AcceptedRowsAreWrittenWithTheirPinyinAllOrNothing)
{
    numbering(false);
    const QList<QStringList> rows = {{u"000001"_s, u"王小明"_s, u"2025-09-01"_s},
                                     {u""_s, u"无号"_s},
                                     {u"000002"_s, u"单丽"_s, u"2025-09-02"_s}};
    Database& db = sys.db();
    // Set inside the lambda, so after the failing runs it holds the result of the one that got
    // through.
    int written = 0;
    const qint64 ran = harness::failEachStatement(db, [&] { written = StudentImport::write(rows, mapping); });
    EXPECT_EQ(written, 2);
    EXPECT_GT(ran, 4);
    // Two accepted rows plus the student from SetUp; the row without a number was left out without
    // stopping the others.
    EXPECT_EQ(school::count(db, u"select count(*) from [学员基本信息]"_s), 3);
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"wxm"_s), QStringList{u"000001"_s});
    // 单 as a surname is read shan, so the stored pinyin has to know surname readings.
    EXPECT_EQ(Pinyin::matchingNumbers(db, u"shanli"_s), QStringList{u"000002"_s});
    // Nothing else: no payment, no course.
    EXPECT_EQ(school::count(db, u"select count(*) from [学员交费记录]"_s), 0);
}

} // namespace
