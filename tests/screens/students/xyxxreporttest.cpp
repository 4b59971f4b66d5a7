/*
 * Prints a two-row in-memory roster through QuickRep1 and checks the address items, QRDBText8, on
 * the first page, one holding a long address and one a short one.
 */
#include "screens/students/xyxxreport.h"
#include "support/memorytable.h"
#include "support/readers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;

// The roster list prints a long address whole in its cell.
TEST(TxyxxreportForm, ALongAddressShowsWholeInItsCell)
{
    TxyxxreportForm form;
    harness::MemoryTable students(
        {{u"学员编号"_s, FieldKind::Text}, {u"学员姓名"_s, FieldKind::Text}, {u"联系地址"_s, FieldKind::Text}},
        {{u"0001"_s, u"张三"_s, harness::longAddress()}, {u"0002"_s, u"李四"_s, u"学院路1号"_s}});
    form.QuickRep1->setDataSource(&students);
    CapturedPreview captured;
    form.preview();
    ASSERT_EQ(captured.calls, 1);
    const std::vector<const ReportItem*> addresses = captured.document.pages[0].named(u"QRDBText8"_s);
    // One item for each roster row, in row order; stopping here on another count keeps
    // addresses[0] below from reading an empty vector.
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0]->text, harness::longAddress());
    for (const ReportItem* a : addresses)
        EXPECT_TRUE(harness::fitsItsBox(*a)) << a->text.toStdString();
}
