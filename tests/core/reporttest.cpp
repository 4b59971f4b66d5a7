/*
 * Renders reports built band by band and checks where the rows break across pages, what the sums
 * come to, and what reaches an image, a PDF or the printer. A test adds bands and their elements
 * to a Report, gives it a source if it has rows to show, and calls render; the resulting document
 * is then examined by element name or written out. Elements are placed in millimetres relative to
 * their band, and the rendered rectangles are relative to the page. The report is given a plain
 * pointer to its source, so each test keeps the source alive itself.
 */
#include "core/report.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/memorytable.h"
#include "support/readers.h"

using namespace Qt::StringLiterals;

namespace {

using MemorySource = harness::MemoryTable;

// Row i (1-based) pays an awkward amount, some of them negative, so a sum
// done in floating point would drift.
Money amountOf(int i) { return Money::fromCents((i * 1037) % 99991 - (i % 7 == 0 ? 50000 : 0) + 1); }

// The 编号 column holds the row number itself, which lets a test check both the order of the rows
// and a sum known beforehand. Row 1 pays 10.38; row 7, a multiple of seven, pays 7259 - 50000 + 1
// cents, or -427.40.
std::unique_ptr<MemorySource> payments(int rows)
{
    QList<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
        data.append({qint64(i), QStringLiteral("学员%1").arg(i), QVariant::fromValue(amountOf(i))});
    return std::make_unique<MemorySource>(QList<MemorySource::Field>{{u"编号"_s, FieldKind::Integer},
                                                                     {u"姓名"_s, FieldKind::Text},
                                                                     {u"金额"_s, FieldKind::Money}},
                                          std::move(data));
}

// Title 15, header 8, rows of 6 mm and a summary of 8 mm on A4 with 10 mm
// margins: 42 rows fit on the first page, 44 on the others.
void definePaymentList(Report& r)
{
    // The row counts above follow from the 277 mm between the margins: the first page has 277 - 15
    // - 8 = 254 mm for rows, which holds 42 of 6 mm, and a later one 277 - 8 = 269 mm, which holds
    // 44.
    r.addBand(BandKind::Title, 15)->addLabel(u"Title"_s, {0, 0, 190, 15}, u"交费记录"_s, Qt::AlignCenter);
    ReportBand* header = r.addBand(BandKind::ColumnHeader, 8);
    header->addLabel(u"HNo"_s, {0, 0, 30, 8}, u"编号"_s);
    header->addLabel(u"HAmount"_s, {130, 0, 60, 8}, u"金额"_s, Qt::AlignRight | Qt::AlignVCenter);
    header->addBox(u"HBox"_s, {0, 0, 190, 8}, FrameSide::Top | FrameSide::Bottom);
    ReportBand* detail = r.addBand(BandKind::Detail, 6);
    detail->addField(u"No"_s, {0, 0, 30, 6}, u"编号"_s);
    detail->addField(u"Name"_s, {30, 0, 60, 6}, u"姓名"_s);
    detail->addField(u"Amount"_s, {130, 0, 60, 6}, u"金额"_s, Qt::AlignRight | Qt::AlignVCenter);
    ReportBand* summary = r.addBand(BandKind::Summary, 8);
    summary->addSum(u"Total"_s, {130, 0, 60, 8}, u"金额"_s);
    // Despite its name this adds up the row numbers; it doesn't count rows.
    summary->addSum(u"Count"_s, {0, 0, 30, 8}, u"编号"_s);
}

// Gives -1 when the file can't be opened, isn't a PDF or has no page tree in the expected form, so
// a failure can't pass for a page count.
int pdfPageCount(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    if (!data.startsWith("%PDF"))
        return -1;
    // Reads the total from the root of the page tree, skipping the list of pages in brackets. The
    // pattern relies on the order in which Qt writes these entries.
    const auto m = QRegularExpression(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[[^\\]]*\\]\\s*/Count (\\d+)"))
                       .match(QString::fromLatin1(data));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(Report, PagesEveryRowOnceInOrderAndSumsExactly)
{
    auto source = payments(100);
    Report r(u"交费记录"_s);
    definePaymentList(r);
    r.setDataSource(source.get());
    const ReportDocument doc = r.render();

    // Has to stop the test on a mismatch, as rowsPerPage below has just three entries.
    ASSERT_EQ(doc.pageCount(), 3);
    const int rowsPerPage[] = {42, 44, 14};
    QStringList numbers;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const ReportPage& page = doc.pages[size_t(p)];
        EXPECT_EQ(page.named(u"HAmount"_s).size(), 1u) << "header on page " << p + 1;
        EXPECT_EQ(page.named(u"Title"_s).size(), p == 0 ? 1u : 0u);
        EXPECT_EQ(int(page.named(u"No"_s).size()), rowsPerPage[p]);
        for (const ReportItem* it : page.named(u"No"_s)) {
            // Gathered over all pages, so that a row lost, repeated or moved at a page break shows
            // up in the comparison with 1 to 100.
            numbers.append(it->text);
            EXPECT_LE(it->rect.bottom(), 297 - 10 + 1e-6);
        }
        // The last page has room for the summary: 8 + 14 * 6 + 8 = 100 mm of 277.
        EXPECT_EQ(page.named(u"Total"_s).size(), p == 2 ? 1u : 0u);
    }
    QStringList expected;
    Money total;
    for (int i = 1; i <= 100; ++i) {
        expected.append(QString::number(i));
        total += amountOf(i);
    }
    EXPECT_EQ(numbers, expected);

    // The sum is checked twice, as the exact value kept by the document and as the text printed on
    // the last page.
    EXPECT_EQ(doc.sum(u"Total"_s).value<Money>(), total);
    EXPECT_EQ(doc.pages[2].find(u"Total"_s)->text, total.toString());
    // 1 + 2 + ... + 100 = 5050; an integer column sums to an integer and prints without decimals.
    EXPECT_EQ(doc.sum(u"Count"_s).toLongLong(), 5050);
    EXPECT_EQ(doc.pages[2].find(u"Count"_s)->text, u"5050"_s);
    // Money shows with two decimals, a detail row under the header.
    const ReportItem* first = doc.pages[0].named(u"Amount"_s).front();
    EXPECT_EQ(first->text, amountOf(1).toString());
    EXPECT_GE(first->rect.top(), doc.pages[0].find(u"HAmount"_s)->rect.bottom() - 1e-6);
}

TEST(Report, SummaryAndFooterAtPageEnds)
{
    // 100 x 100 mm, 10 mm margins, 10 mm header and footer: six 10 mm rows
    // a page, and the summary goes over when the last page is full.
    struct Case {
        int rows;
        int pages;
    };
    // Five rows and the summary fill the 60 mm exactly. With six the summary moves to a page of
    // its own, as it does after twelve; with thirteen it shares the third page with the last row.
    // No rows at all still make one page.
    for (const Case c : {Case{0, 1}, Case{5, 1}, Case{6, 2}, Case{12, 3}, Case{13, 3}}) {
        auto source = payments(c.rows);
        Report r;
        r.setPageSizeMm(100, 100);
        r.addBand(BandKind::ColumnHeader, 10)->addLabel(u"H"_s, {0, 0, 80, 10}, u"金额"_s);
        r.addBand(BandKind::Detail, 10)->addField(u"Amount"_s, {0, 0, 80, 10}, u"金额"_s);
        r.addBand(BandKind::Summary, 10)->addSum(u"Total"_s, {0, 0, 80, 10}, u"金额"_s);
        r.addBand(BandKind::PageFooter, 10)->addPageNumber(u"Page"_s, {0, 0, 80, 10});
        r.setDataSource(source.get());
        const ReportDocument doc = r.render();

        ASSERT_EQ(doc.pageCount(), c.pages) << c.rows << " rows";
        Money total;
        for (int i = 1; i <= c.rows; ++i)
            total += amountOf(i);
        for (int p = 0; p < doc.pageCount(); ++p) {
            const ReportPage& page = doc.pages[size_t(p)];
            EXPECT_EQ(page.named(u"H"_s).size(), 1u);
            ASSERT_NE(page.find(u"Page"_s), nullptr);
            EXPECT_EQ(page.find(u"Page"_s)->text, QStringLiteral("第%1页 共%2页").arg(p + 1).arg(c.pages));
            // The footer stays at 100 - 10 - 10 = 80 mm on every page, however few rows stand
            // above it.
            EXPECT_DOUBLE_EQ(page.find(u"Page"_s)->rect.top(), 80);
            for (const ReportItem* it : page.named(u"Amount"_s))
                EXPECT_LE(it->rect.bottom(), 80 + 1e-6);
        }
        ASSERT_NE(doc.pages.back().find(u"Total"_s), nullptr) << c.rows << " rows";
        // With no rows this expects the text of a zero amount, not an empty box.
        EXPECT_EQ(doc.pages.back().find(u"Total"_s)->text, total.toString());
        EXPECT_EQ(doc.sum(u"Total"_s).value<Money>(), total);
    }
}

TEST(Report, CustomPageLabelsImageAndPdf)
{
    Report r(u"学员学习情况"_s);
    r.setPageSizeMm(210, 148.5);
    ReportBand* title = r.addBand(BandKind::Title, 20);
    title->addLabel(u"Name"_s, {0, 0, 100, 10});
    title->addBox(u"Frame"_s, {0, 0, 190, 20});
    // Labels can be found again by name and filled in after the layout is defined, as long as that
    // happens before render.
    r.label(u"Name"_s)->setText(u"张三"_s);
    // Frame exists, but as a box, and the lookup finds labels only.
    EXPECT_EQ(r.label(u"Frame"_s), nullptr);

    // No source is set: a report with just a title still renders one page.
    const ReportDocument doc = r.render();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageSizeMm(), QSizeF(210, 148.5));
    EXPECT_EQ(doc.pages[0].texts(), QStringList{u"张三"_s});
    // The label sits at 0, 0 in its band, so the 10 mm margins are all that is added.
    EXPECT_EQ(doc.pages[0].find(u"Name"_s)->rect, QRectF(10, 10, 100, 10));

    const QImage image = doc.toImage(0, 96);
    // 210 mm at 96 dots to the inch is 793.7 pixels and 148.5 mm is 561.3, each rounded to the
    // nearest.
    EXPECT_EQ(image.size(), QSize(794, 561));
    // The frame's left rule runs down at x = 10 mm (37.8 px), inside it is white.
    const int y = qRound(25 * 96 / 25.4);
    // The height of 25 mm lies inside the frame but below the label, so no text can darken the
    // pixels. The rule may fall on either of two columns, hence the darker one is taken.
    EXPECT_LT(qMin(qGray(image.pixel(37, y)), qGray(image.pixel(38, y))), 128);
    EXPECT_EQ(qGray(image.pixel(60, y)), 255);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"sheet.pdf"_s);
    ASSERT_TRUE(doc.writePdf(pdf));
    EXPECT_EQ(pdfPageCount(pdf), 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 210 x 148.5 mm in points, not turned into a portrait A5.
    EXPECT_TRUE(f.readAll().contains("/MediaBox [0 0 595.000000 421.000000]"));
}

TEST(Report, PrintsTheChosenRangeAndCopies)
{
    auto source = payments(100);
    Report r;
    definePaymentList(r);
    r.setDataSource(source.get());
    const ReportDocument doc = r.render();
    ASSERT_EQ(doc.pageCount(), 3);

    struct Case {
        int first, last;
        QList<int> pages;
    };
    // A 0 leaves that end of the range open, an end past the last page is cut back to it, and a
    // range wholly beyond the document prints nothing.
    for (const Case& c :
         {Case{0, 0, {1, 2, 3}}, Case{2, 3, {2, 3}}, Case{2, 0, {2, 3}}, Case{3, 9, {3}}, Case{4, 5, {}}}) {
        PrinterSettings s;
        s.firstPage = c.first;
        s.lastPage = c.last;
        EXPECT_EQ(doc.pagesToPrint(s), c.pages) << c.first << ".." << c.last;
    }

    QTemporaryDir dir;
    // Naming an output file sends the print into a PDF, which can then be counted. The temporary
    // folder must last until that is done.
    r.printerSettings().outputFileName = dir.filePath(u"print.pdf"_s);
    r.printerSettings().firstPage = 2;
    r.printerSettings().lastPage = 3;
    r.printerSettings().copies = 2;
    ASSERT_TRUE(r.print(doc));
    // Two pages, twice each.
    EXPECT_EQ(pdfPageCount(dir.filePath(u"print.pdf"_s)), 4);
}

// A wrapped text never loses its end to the box edge: it takes more lines,
// and a smaller size when the lines don't fit; a text that fits keeps its
// size, and an unwrapped one is left as it is.
TEST(Report, AWrappedTextTooLongForItsBoxTakesASmallerSize)
{
    Report r;
    ReportBand* title = r.addBand(BandKind::Title, 20);
    // All three labels get a box of the same size, side by side, so only text and wrapping differ
    // between them.
    const QRectF box(0, 0, 34, 6.6);
    title->addLabel(u"Long"_s, box, harness::longAddress())->setWordWrap(true);
    title->addLabel(u"Short"_s, box.translated(40, 0), u"北京市海淀区学院路1号"_s)->setWordWrap(true);
    title->addLabel(u"Plain"_s, box.translated(80, 0), harness::longAddress());
    const ReportDocument doc = r.render();
    const ReportPage& page = doc.pages[0];

    const ReportItem* longOne = page.find(u"Long"_s);
    ASSERT_TRUE(longOne);
    EXPECT_EQ(longOne->text, harness::longAddress());
    // The size must have gone down from the 9 points that the other two labels keep, but not below
    // 4.
    EXPECT_LT(longOne->font.pointSizeF(), 9);
    EXPECT_GE(longOne->font.pointSizeF(), 4) << "still readable";
    EXPECT_TRUE(harness::fitsItsBox(*longOne));
    EXPECT_EQ(page.find(u"Short"_s)->font.pointSizeF(), 9);
    EXPECT_TRUE(harness::fitsItsBox(*page.find(u"Short"_s)));
    // Holds the same long text as the first label, so wrapping alone is what allows the smaller
    // size.
    EXPECT_EQ(page.find(u"Plain"_s)->font.pointSizeF(), 9);
}
