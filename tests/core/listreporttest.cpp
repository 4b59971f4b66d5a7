/*
 * Lays out list reports with ListReport and checks the rendered pages, their geometry as well as
 * their text. The path is the same in each test: build puts the title, header and row elements
 * into a Report, addTotals, where used, extends it through the returned Parts, setDataSource hands
 * it an in-memory table, and render yields a document whose items are looked up by element name.
 * Column widths go in as pixels at 96 to the inch, while rectangles come back in millimetres, with
 * the printable width running from 10 to 200.
 */
#include "core/listreport.h"

#include <gtest/gtest.h>

#include "support/memorytable.h"
#include "support/readers.h"

using namespace Qt::StringLiterals;

namespace {

// Two rows, so a row element occurs twice on the page where a header or summary element occurs
// once. The amounts, 1500.50 and 700.25, add up to 2200.75.
harness::MemoryTable attendance()
{
    return harness::MemoryTable({{u"学员编号"_s, FieldKind::Text},
                                 {u"学员姓名"_s, FieldKind::Text},
                                 {u"实收金额"_s, FieldKind::Money}},
                                {{u"0001"_s, u"张三"_s, QVariant::fromValue(Money::fromCents(150050))},
                                 {u"0002"_s, u"李四"_s, QVariant::fromValue(Money::fromCents(70025))}});
}

// The boxes drawn from the element `name`, top to bottom.
std::vector<const ReportItem*> boxes(const ReportPage& page, const QString& name)
{
    // The pointers lead into page.items, so the document must outlive the result. Names match in
    // full: asking for QRShape1 doesn't bring in QRShapeD1.
    std::vector<const ReportItem*> out;
    for (const ReportItem& i : page.items)
        if (i.kind == ReportItem::Kind::Box && i.name == name)
            out.push_back(&i);
    return out;
}

} // namespace

TEST(ListReport, BoxesLineUpUnderEachColumnInTheMiddleOfThePage)
{
    struct Case {
        const char* what;
        QList<int> px;
    };
    // At 25.4/96 mm a pixel the widths add up to about 189.2, 95.25 and 238.1 mm, against 190 mm
    // between the margins.
    const Case cases[] = {
        {"as wide as the page", {80, 80, 555}},
        {"narrow", {120, 120, 120}},
        {"wider than the page", {300, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::MemoryTable rows = attendance();
        Report report;
        const QList<ListReport::Column> columns = {{u"学员编号"_s, u"学员编号"_s, c.px[0]},
                                                   {u"学员姓名"_s, u"学员姓名"_s, c.px[1]},
                                                   {u"实收金额"_s, u"实收金额"_s, c.px[2], true}};
        const ListReport::Parts parts = ListReport::build(&report, u"学员交费记录"_s, columns);
        // Each total is a fixed text or a field to sum, one for each column, so the summary too
        // has a box under every column.
        ListReport::addTotals(parts, {{u"合计栏"_s, {}}, {u"----"_s, {}}, {{}, u"实收金额"_s}});
        report.setDataSource(&rows);
        const ReportDocument doc = report.render();
        ASSERT_EQ(doc.pageCount(), 1);
        const ReportPage& page = doc.pages[0];

        double total = 0;
        for (int px : c.px)
            total += px * 25.4 / 96;
        // The spare room is halved: the narrow table starts at 10 + (190 - 95.25) / 2 = 57.375 mm.
        // For the widest one the half would be negative, so qMax keeps it at the margin.
        const double left = 10 + qMax(0.0, (190 - total) / 2);
        double x = left;
        for (int i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const double width = c.px[i] * 25.4 / 96;
            std::vector<const ReportItem*> column = boxes(page, u"QRShape%1"_s.arg(i + 1));
            for (const ReportItem* d : boxes(page, u"QRShapeD%1"_s.arg(i + 1)))
                column.push_back(d);
            for (const ReportItem* s : boxes(page, u"QRShapeS%1"_s.arg(i + 1)))
                column.push_back(s);
            // One header box, one for each of the two rows and one in the summary. Without this
            // check the loop below would pass on an empty list.
            ASSERT_EQ(column.size(), 1u + 2u + 1u);
            for (const ReportItem* box : column) {
                EXPECT_NEAR(box->rect.left(), x, 1e-9);
                EXPECT_NEAR(box->rect.width(), width, 1e-9);
            }
            x += width;
        }
        // No box starts in the left margin; a table narrower than the page
        // leaves the same room on either side.
        EXPECT_GE(left, 10);
        // By now x is the right edge of the last column, and 200 is the right margin.
        if (total < 190) {
            EXPECT_NEAR(left - 10, 200 - x, 1e-9);
        }
    }
}

TEST(ListReport, PrintsItsTitleRowsAndTotals)
{
    harness::MemoryTable rows = attendance();
    Report report;
    const ListReport::Parts parts = ListReport::build(&report, u"学员课程管理"_s,
                                                      {{u"学员编号"_s, u"学员编号"_s, 80},
                                                       {u"学员姓名"_s, u"学员姓名"_s, 80},
                                                       {u"实收金额"_s, u"实收金额"_s, 80, true}},
                                                      u"报名时间："_s);
    // The sum keeps the number of its column.
    ListReport::addTotals(parts, {{u"合计栏："_s, {}}, {u"----"_s, {}}, {{}, u"实收金额"_s}}, 3);
    // The parts point at elements of the report, so a text set after build still shows, provided
    // it is set before render.
    parts.period->setText(u"2025-01-01 至 2025-06-20"_s);
    parts.printedAt->setText(u"2025-06-20 10:00:00"_s);
    report.setDataSource(&rows);
    const ReportDocument doc = report.render();
    const ReportPage& page = doc.pages[0];

    EXPECT_EQ(page.find(u"QRLabel1"_s)->text, u"学员课程管理"_s);
    EXPECT_EQ(page.find(u"QRLabel2"_s)->text, u"报名时间："_s);
    EXPECT_EQ(page.find(u"QRLabel4"_s)->text, u"2025-01-01 至 2025-06-20"_s);
    EXPECT_EQ(page.find(u"QRLabel3"_s)->text, u"打印时间："_s);
    EXPECT_EQ(page.find(u"QRLabel5"_s)->text, u"2025-06-20 10:00:00"_s);
    // The print time ends at the right margin.
    EXPECT_NEAR(page.find(u"QRLabel5"_s)->rect.right(), 200, 1e-9);

    const auto names = page.named(u"QRDBText2"_s);
    // Asserted rather than expected, since the next lines index both rows.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->text, u"张三"_s);
    EXPECT_EQ(names[1]->text, u"李四"_s);
    EXPECT_LT(names[0]->rect.top(), names[1]->rect.top());
    EXPECT_TRUE(page.find(u"QRDBText3"_s)->alignment & Qt::AlignRight);
    EXPECT_TRUE(page.find(u"QRDBText1"_s)->alignment & Qt::AlignLeft);

    EXPECT_EQ(page.find(u"QRLabelS1"_s)->text, u"合计栏："_s);
    EXPECT_EQ(page.find(u"QRLabelS2"_s)->text, u"----"_s);
    // The third total names a field and has no text, so it makes the sum QRExpr3 and no label.
    EXPECT_EQ(page.find(u"QRLabelS3"_s), nullptr);
    EXPECT_EQ(doc.sum(u"QRExpr3"_s).value<Money>(), Money::fromCents(220075));
    EXPECT_EQ(page.find(u"QRExpr3"_s)->text, u"2200.75"_s);
    // The small slack lets the summary touch the last row without failing on rounding.
    EXPECT_GT(page.find(u"QRExpr3"_s)->rect.top(), names[1]->rect.bottom() - 0.01);
}

// A column that wraps (an address) shows a long value whole in its row.
TEST(ListReport, AWrappingColumnShowsALongValueWhole)
{
    harness::MemoryTable t({{u"学员编号"_s, FieldKind::Text}, {u"联系地址"_s, FieldKind::Text}},
                           {{u"0001"_s, harness::longAddress()}, {u"0002"_s, u"学院路1号"_s}});
    Report r;
    // The fourth value of a column aligns it right, the fifth lets it wrap.
    ListReport::build(&r, u"名单"_s,
                      {{u"学员编号"_s, u"学员编号"_s, 100}, {u"联系地址"_s, u"联系地址"_s, 160, false, true}});
    r.setDataSource(&t);
    const ReportDocument doc = r.render();
    const std::vector<const ReportItem*> addresses = doc.pages[0].named(u"QRDBText2"_s);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0]->text, harness::longAddress());
    for (const ReportItem* a : addresses)
        EXPECT_TRUE(harness::fitsItsBox(*a)) << a->text.toStdString();
    // The short address keeps the full 9 points although it shares a column with the long one:
    // size is settled for each value, not for the column.
    EXPECT_EQ(addresses[1]->font.pointSizeF(), 9);
}
