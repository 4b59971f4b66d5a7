/*
 * Renders small reports and checks the laid-out pages, then the same kind of document as an image,
 * a PDF and a print job. Each test defines bands on a Report, attaches an in-memory source where
 * rows are needed and calls render(); the checks then read the returned ReportDocument, whose item
 * positions are in millimetres from the page corner. Expected page counts come from adding up band
 * heights, so a changed height, margin or row count means working them out again.
 */
#include "platform/report.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/memorytable.h"

namespace {

using MemorySource = harness::MemoryTable;

// Row i (1-based) pays an awkward amount, some of them negative, so a sum
// done in floating point would drift.
Money amountOf(int i) { return Money::fromCents((i * 1037) % 99991 - (i % 7 == 0 ? 50000 : 0) + 1); }

// Row 1 pays 1038 cents and row 7 pays 7259 - 50000 + 1 = -42740, so totals mix both signs. Zero
// rows still give a source with its three fields. The caller owns the source and a report gets
// only the raw pointer, so it has to stay alive until render() is done.
std::unique_ptr<MemorySource> payments(int rows)
{
    QList<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
        data.append({qint64(i), QStringLiteral("学员%1").arg(i), QVariant::fromValue(amountOf(i))});
    return std::make_unique<MemorySource>(
        QList<MemorySource::Field>{{"编号", FieldKind::Integer}, {"姓名", FieldKind::Text},
                                   {"金额", FieldKind::Money}},
        std::move(data));
}

// Title 15, header 8, rows of 6 mm and a summary of 8 mm on A4 with 10 mm
// margins: 42 rows fit on the first page, 44 on the others.
void definePaymentList(Report& r)
{
    r.addBand(BandKind::Title, 15)->addLabel("Title", {0, 0, 190, 15}, "交费记录", Qt::AlignCenter);
    ReportBand* header = r.addBand(BandKind::ColumnHeader, 8);
    header->addLabel("HNo", {0, 0, 30, 8}, "编号");
    header->addLabel("HAmount", {130, 0, 60, 8}, "金额", Qt::AlignRight | Qt::AlignVCenter);
    header->addBox("HBox", {0, 0, 190, 8}, FrameSide::Top | FrameSide::Bottom);
    ReportBand* detail = r.addBand(BandKind::Detail, 6);
    detail->addField("No", {0, 0, 30, 6}, "编号");
    detail->addField("Name", {30, 0, 60, 6}, "姓名");
    detail->addField("Amount", {130, 0, 60, 6}, "金额", Qt::AlignRight | Qt::AlignVCenter);
    ReportBand* summary = r.addBand(BandKind::Summary, 8);
    summary->addSum("Total", {130, 0, 60, 8}, "金额");
    // Despite its name this adds up the 编号 values: 100 rows give 5050, not 100.
    summary->addSum("Count", {0, 0, 30, 8}, "编号");
}

// Gives -1 when the file can't be opened, doesn't start with %PDF or shows no page tree, so a
// failure can't pass for a real count.
int pdfPageCount(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    if (!data.startsWith("%PDF"))
        return -1;
    // Latin-1 turns each byte into one character, so binary streams don't upset the search. The
    // page tree has to be uncompressed, with its keys in this order.
    const auto m = QRegularExpression(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[[^\\]]*\\]\\s*/Count (\\d+)"))
                       .match(QString::fromLatin1(data));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(Report, PagesEveryRowOnceInOrderAndSumsExactly)
{
    auto source = payments(100);
    Report r("交费记录");
    definePaymentList(r);
    r.setDataSource(source.get());
    const ReportDocument doc = r.render();

    ASSERT_EQ(doc.pageCount(), 3);
    // Between the margins are 277 mm. Page one leaves 277 - 15 - 8 = 254 for rows, so 42 fit;
    // later pages leave 269, so 44. The last 14 rows take 84 mm, and the summary still fits under
    // them.
    const int rowsPerPage[] = {42, 44, 14};
    QStringList numbers;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const ReportPage& page = doc.pages[size_t(p)];
        EXPECT_EQ(page.named("HAmount").size(), 1u) << "header on page " << p + 1;
        EXPECT_EQ(page.named("Title").size(), p == 0 ? 1u : 0u);
        EXPECT_EQ(int(page.named("No").size()), rowsPerPage[p]);
        // Numbers are gathered across pages in item order, so a row lost, doubled or moved at a
        // page break shows up in the comparison below.
        for (const ReportItem* it : page.named("No")) {
            numbers.append(it->text);
            EXPECT_LE(it->rect.bottom(), 297 - 10 + 1e-6);
        }
        EXPECT_EQ(page.named("Total").size(), p == 2 ? 1u : 0u);
    }
    QStringList expected;
    Money total;
    for (int i = 1; i <= 100; ++i) {
        expected.append(QString::number(i));
        total += amountOf(i);
    }
    EXPECT_EQ(numbers, expected);

    EXPECT_EQ(doc.sum("Total").value<Money>(), total);
    EXPECT_EQ(doc.pages[2].find("Total")->text, total.toString());
    EXPECT_EQ(doc.sum("Count").toLongLong(), 5050);
    EXPECT_EQ(doc.pages[2].find("Count")->text, "5050");
    // Money shows with two decimals, a detail row under the header.
    const ReportItem* first = doc.pages[0].named("Amount").front();
    EXPECT_EQ(first->text, amountOf(1).toString());
    EXPECT_GE(first->rect.top(), doc.pages[0].find("HAmount")->rect.bottom() - 1e-6);
}

TEST(Report, SummaryAndFooterAtPageEnds)
{
    // 100 x 100 mm, 10 mm margins, 10 mm header and footer: six 10 mm rows
    // a page, and the summary goes over when the last page is full.
    struct Case { int rows; int pages; };
    // No rows still make a page. Five rows and the summary fill the six places; with 6 or 12 rows
    // the summary needs a page of its own, and 13 rows leave one row beside it on page three.
    for (const Case c : {Case{0, 1}, Case{5, 1}, Case{6, 2}, Case{12, 3}, Case{13, 3}}) {
        auto source = payments(c.rows);
        Report r;
        r.setPageSizeMm(100, 100);
        r.addBand(BandKind::ColumnHeader, 10)->addLabel("H", {0, 0, 80, 10}, "金额");
        r.addBand(BandKind::Detail, 10)->addField("Amount", {0, 0, 80, 10}, "金额");
        r.addBand(BandKind::Summary, 10)->addSum("Total", {0, 0, 80, 10}, "金额");
        r.addBand(BandKind::PageFooter, 10)->addPageNumber("Page", {0, 0, 80, 10});
        r.setDataSource(source.get());
        const ReportDocument doc = r.render();

        ASSERT_EQ(doc.pageCount(), c.pages) << c.rows << " rows";
        Money total;
        for (int i = 1; i <= c.rows; ++i)
            total += amountOf(i);
        for (int p = 0; p < doc.pageCount(); ++p) {
            const ReportPage& page = doc.pages[size_t(p)];
            EXPECT_EQ(page.named("H").size(), 1u);
            ASSERT_NE(page.find("Page"), nullptr);
            // Page one already states the final page count, which depends on where the last row
            // and the summary end up.
            EXPECT_EQ(page.find("Page")->text, QStringLiteral("第%1页 共%2页").arg(p + 1).arg(c.pages));
            // 100 less the 10 mm margin and the 10 mm footer: the footer stays at the page bottom
            // however few rows there are.
            EXPECT_DOUBLE_EQ(page.find("Page")->rect.top(), 80);
            for (const ReportItem* it : page.named("Amount"))
                EXPECT_LE(it->rect.bottom(), 80 + 1e-6);
        }
        ASSERT_NE(doc.pages.back().find("Total"), nullptr) << c.rows << " rows";
        EXPECT_EQ(doc.pages.back().find("Total")->text, total.toString());
        EXPECT_EQ(doc.sum("Total").value<Money>(), total);
    }
}

TEST(Report, CustomPageLabelsImageAndPdf)
{
    Report r("学员学习情况");
    r.setPageSizeMm(210, 148.5);
    ReportBand* title = r.addBand(BandKind::Title, 20);
    title->addLabel("Name", {0, 0, 100, 10});
    title->addBox("Frame", {0, 0, 190, 20});
    // A label can be filled by name after the layout is defined, as long as it happens before
    // render(). A box is not a label, so the next lookup gives null.
    r.label("Name")->setText("张三");
    EXPECT_EQ(r.label("Frame"), nullptr);

    const ReportDocument doc = r.render();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageSizeMm(), QSizeF(210, 148.5));
    EXPECT_EQ(doc.pages[0].texts(), QStringList{"张三"});
    // Band coordinates start inside the margins, so (0, 0) lands at (10, 10) on the page.
    EXPECT_EQ(doc.pages[0].find("Name")->rect, QRectF(10, 10, 100, 10));

    const QImage image = doc.toImage(0, 96);
    // 210 / 25.4 * 96 = 793.7 and 148.5 / 25.4 * 96 = 561.3, each rounded to a whole pixel.
    EXPECT_EQ(image.size(), QSize(794, 561));
    // The frame's left rule runs down at x = 10 mm (37.8 px), inside it is white.
    const int y = qRound(25 * 96 / 25.4);
    // The rule may be drawn on either side of 37.8, so the darker of the two pixels counts. The
    // height of 25 mm is inside the frame but below the label, whose text would otherwise disturb
    // the white check.
    EXPECT_LT(qMin(qGray(image.pixel(37, y)), qGray(image.pixel(38, y))), 128);
    EXPECT_EQ(qGray(image.pixel(60, y)), 255);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("sheet.pdf");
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

    struct Case { int first, last; QList<int> pages; };
    // Zero leaves that end of the range open, a last page past the end is cut to the document, and
    // a range wholly past it gives an empty list.
    for (const Case& c : {Case{0, 0, {1, 2, 3}}, Case{2, 3, {2, 3}}, Case{2, 0, {2, 3}},
                          Case{3, 9, {3}}, Case{4, 5, {}}}) {
        PrinterSettings s;
        s.firstPage = c.first;
        s.lastPage = c.last;
        EXPECT_EQ(doc.pagesToPrint(s), c.pages) << c.first << ".." << c.last;
    }

    QTemporaryDir dir;
    // An output file name sends the job to a PDF, where its pages can be counted.
    r.printerSettings().outputFileName = dir.filePath("print.pdf");
    r.printerSettings().firstPage = 2;
    r.printerSettings().lastPage = 3;
    r.printerSettings().copies = 2;
    ASSERT_TRUE(r.print(doc));
    // Pages 2 and 3, twice: copies are written out as pages of the file.
    EXPECT_EQ(pdfPageCount(dir.filePath("print.pdf")), 4);
}
