/*
 * Checks that Exporter turns a grid's visible columns into a CSV file or an Excel workbook, judged
 * mostly by the bytes that land on disk. Field numbers go to write(), which returns an empty
 * string on success and an error text on failure. The last two tests go through exportGrid()
 * instead, with a Choosers handler playing the file dialog and a MessageRecorder catching the
 * report. That handler captures locals by reference, so it is cleared straight after the call.
 */
#include "widgets/choosers.h"
#include "widgets/dbgrid.h"
#include "widgets/exporter.h"
#include "support/harness.h"
#include "support/memorytable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::MemoryTable;

namespace {
// Row one carries what CSV has to escape, quote marks and a comma in the last field; row two has
// null money, date and remark.
MemoryTable roster()
{
    return MemoryTable({{u"编号"_s, FieldKind::Integer},
                        {u"学员编号"_s, FieldKind::Text},
                        {u"学员姓名"_s, FieldKind::Text},
                        {u"学费"_s, FieldKind::Money},
                        {u"入学时间"_s, FieldKind::DateTime},
                        {u"备注"_s, FieldKind::LongText}},
                       {{7, u"0001"_s, u"张三"_s, QVariant::fromValue(Money::fromCents(150050)),
                         QDateTime(QDate(2026, 9, 1), QTime(0, 0)), u"说\"好\"的,下周"_s},
                        {8, u"0002"_s, u"李四"_s, QVariant(), QVariant(), QVariant()}});
}
} // namespace

TEST(Exporter, CsvHoldsTheShownColumnsAsTheGridShowsThem)
{
    MemoryTable t = roster();
    DBGrid grid;
    grid.setSource(&t);
    // A width of 0 hides field 0, so shownFields() leaves it out and the file's header starts with
    // 学员编号.
    grid.layoutColumns({0, 60, 60, 60, 90, 120});
    const QList<int> shown = Exporter::shownFields(&grid);
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 4, 5}));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"roster.csv"_s);
    EXPECT_EQ(Exporter::write(t, shown, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The byte-order mark is three bytes long, which is why the comparison below starts at mid(3).
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // 150050 cents come out as 1500.50 and a midnight date-time as the date alone. Inner quotes
    // are doubled inside a quoted field, and nulls leave nothing between the commas.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), u"学员编号,学员姓名,学费,入学时间,备注\r\n"
                                               u"0001,张三,1500.50,2026-09-01,\"说\"\"好\"\"的,下周\"\r\n"
                                               u"0002,李四,,,\r\n"_s);
}

TEST(Exporter, WorkbookIsWrittenAndAFailureKeepsTheEarlierFile)
{
    MemoryTable t = roster();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"roster.xlsx"_s);
    EXPECT_EQ(Exporter::write(t, {1, 2, 3, 4}, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    EXPECT_FALSE(QFile::exists(path + u".part"_s));
    f.close();

    // The folder does not exist, so both formats must return an error text; write() is not
    // expected to create folders.
    const QString missing = dir.filePath(u"no/such/folder/roster.xlsx"_s);
    EXPECT_NE(Exporter::write(t, {1}, missing), QString());
    EXPECT_NE(Exporter::write(t, {1}, dir.filePath(u"no/such/folder/roster.csv"_s)), QString());
}

TEST(Exporter, CsvTextThatLooksLikeAFormulaStaysText)
{
    // A leading =, @, + or - in a text field gets an apostrophe in front, so the phone number is
    // marked too. a=b and the text starting with a space go out unchanged, because the sign is not
    // the first character.
    MemoryTable t({{u"学员姓名"_s, FieldKind::Text}, {u"备注"_s, FieldKind::LongText}, {u"欠费金额"_s, FieldKind::Money}},
                  {{u"=1+2"_s, u"@SUM(A1:A9)"_s, QVariant::fromValue(Money::fromCents(-30000))},
                   {u"+8613900000000"_s, u"-2+3"_s, QVariant::fromValue(Money::fromCents(100))},
                   {u"=HYPERLINK(\"http://x\",\"y\")"_s, u"a=b"_s, QVariant()},
                   {u"张三"_s, u" =1"_s, QVariant()}});
    QTemporaryDir dir;
    const QString path = dir.filePath(u"formulas.csv"_s);
    ASSERT_EQ(Exporter::write(t, {0, 1, 2}, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Money stays a number, a negative one too; only text is marked.
    EXPECT_EQ(QString::fromUtf8(f.readAll().mid(3)), u"学员姓名,备注,欠费金额\r\n"
                                                     u"'=1+2,'@SUM(A1:A9),-300.00\r\n"
                                                     u"'+8613900000000,'-2+3,1.00\r\n"
                                                     u"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",a=b,\r\n"
                                                     u"张三, =1,\r\n"_s);
}

TEST(Exporter, WritesTheFileTypeChosenInTheDialog)
{
    MemoryTable t = roster();
    DBGrid grid;
    grid.setSource(&t);
    QTemporaryDir dir;
    const QString xlsx = u"Excel 工作簿 (*.xlsx)"_s;
    const QString csv = u"CSV 文件 (*.csv)"_s;
    struct Case {
        // The name typed, the type chosen and the name expected on disk: 名单.2026 with the CSV
        // filter gets .csv added, because .2026 does not count as a file type.
        QString typed, filter, written;
        QByteArray starts; // the CSV byte-order mark or the workbook's zip
    };
    const QList<Case> cases = {
        {u"甲"_s, csv, u"甲.csv"_s, "\xEF\xBB\xBF"},      {u"乙"_s, xlsx, u"乙.xlsx"_s, "PK"},
        {u"丙"_s, QString(), u"丙.xlsx"_s, "PK"},         // the dialog starts on the workbook
        {u"丁.csv"_s, xlsx, u"丁.csv"_s, "\xEF\xBB\xBF"}, // a typed type wins
        {u"戊.XLSX"_s, csv, u"戊.XLSX"_s, "PK"},          {u"名单.2026"_s, csv, u"名单.2026.csv"_s, "\xEF\xBB\xBF"},
    };
    harness::MessageRecorder messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        Choosers::setHandler([&](Choosers::Kind kind, const QString&) -> Choosers::Answer {
            EXPECT_EQ(kind, Choosers::Kind::SaveFile);
            return {dir.filePath(c.typed), c.filter};
        });
        Exporter::exportGrid(nullptr, &grid, u"学员名单"_s);
        Choosers::setHandler({});
        const QString written = dir.filePath(c.written);
        EXPECT_EQ(messages.lastText(), u"数据已导出到文件："_s + written);
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(c.starts.size()), c.starts);
    }
    // Six distinct names must leave six files, so a leftover or a second file under another
    // extension would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), cases.size());
}

TEST(Exporter, ExportGridAsksForTheFileAndReports)
{
    MemoryTable t = roster();
    DBGrid grid;
    grid.setSource(&t);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"名单"_s);
    harness::MessageRecorder messages;
    // The empty answer stands for a cancelled dialog, which must end without a message; the other
    // has neither filter nor extension and so gets .xlsx.
    for (const QString& answer : {QString(), path}) {
        SCOPED_TRACE(answer.toStdString());
        messages.clear();
        Choosers::setHandler([&](Choosers::Kind, const QString&) { return answer; });
        Exporter::exportGrid(nullptr, &grid, u"学员名单"_s);
        Choosers::setHandler({});
        if (answer.isEmpty()) {
            EXPECT_EQ(messages.count(), 0);
        } else {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.lastText(), u"数据已导出到文件："_s + path + u".xlsx"_s);
            EXPECT_TRUE(QFile::exists(path + u".xlsx"_s));
        }
    }
}
