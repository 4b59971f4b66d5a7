/*
 * Prints a sample receipt through a captured preview and checks the resulting document: its texts,
 * the places of its items, its PDF form and its reprint. The fixture has already printed once
 * before a test body starts, and the tests look at that copy or print again. A receipt without
 * lines of its own shows the courses in [临时交费课程], while one that carries lines shows those.
 */
#include "screens/fees/sfreport.h"
#include "app/forms.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "support/readers.h"
#include "support/system.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A receipt with consistent figures: 1500 charged less 100 discount less 1000 received leaves 400
// owing. It has no lines, and it takes its time from the clock, so the clock must be fixed before
// the call.
Receipts::Receipt paid()
{
    Receipts::Receipt r;
    r.number = u"2026-000012"_s;
    r.studentNo = u"000007"_s;
    r.studentName = u"李四"_s;
    r.paidAt = Clock::now();
    r.method = u"微信"_s;
    r.summary = u"共选课程2门  费用合计1500元  优惠金额：100.00  实收金额：1000.00  欠款：400元"_s;
    r.operatorName = u"超级用户"_s;
    return r;
}

// Leaves each test with the first print already made and kept in document.
class Receipt : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    std::unique_ptr<harness::CapturedPreview> catcher; // after the start, which installs the real preview
    ReportDocument document;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        catcher = std::make_unique<harness::CapturedPreview>();
        sys.login();
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5)));
        // Amounts are stored in cents, so 70000 is printed as 700.00. The second course has no
        // dates and 0 sessions.
        sys.db().exec(u"insert into [临时交费课程] ([课程名称],[开课时间],[结束时间],[次数],[课时],[金额]) "
                      "values ('钢琴','2026-01-01 00:00:00','2026-06-30 00:00:00',8,16,80000),"
                      "('书法',null,null,0,10,70000)"_s);
        sfreportForm->printReceipt(paid());
        ASSERT_EQ(catcher->calls, 1);
        // Kept apart from the catcher, whose own document is that of its latest print.
        document = catcher->document;
    }
    void TearDown() override
    {
        catcher.reset();
        Clock::setFixed({});
    }
};
} // namespace

TEST_F(Receipt, LaysOutTheSlip)
{
    const ReportDocument& doc = document;
    EXPECT_EQ(doc.title, u"培训学校收据"_s);
    EXPECT_EQ(doc.pageSizeMm(), QSizeF(210, 143));
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage& page = doc.pages[0];
    const ReportItem* title = page.find(u"QRLabel1"_s);
    EXPECT_EQ(title->text, u"朔岚培训学校收据"_s);
    EXPECT_TRUE(title->font.bold());
    EXPECT_DOUBLE_EQ(title->font.pointSizeF(), 14);
    EXPECT_DOUBLE_EQ(title->rect.left(), 30);
    EXPECT_DOUBLE_EQ(title->rect.width(), 150);
    EXPECT_DOUBLE_EQ(title->rect.top(), 10);
    // Column titles, then one line per course.
    QStringList header;
    // The column titles are the labels 6 to 11, taken in number order and compared as one string.
    for (int i = 6; i <= 11; ++i)
        header << page.find(u"QRLabel%1"_s.arg(i))->text;
    EXPECT_EQ(header.join(u','), u"培训课程,开课时间,结束时间,次数,课时,金额"_s);
    const auto names = page.named(u"QRDBText1"_s);
    // Fatal if it fails, because the lines below index both entries.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->text, u"钢琴"_s);
    EXPECT_EQ(page.named(u"QRDBText3"_s)[0]->text, u"2026-06-30"_s);
    EXPECT_EQ(page.named(u"QRDBText6"_s)[1]->text, u"700.00"_s);
    EXPECT_LT(names[0]->rect.top(), names[1]->rect.top());
    EXPECT_EQ(page.find(u"QRLabel4"_s)->text, u"李四"_s);
    EXPECT_EQ(page.find(u"QRLabel5"_s)->text, u"2026-03-10 09:30:05"_s);
    EXPECT_EQ(page.find(u"QRLabel17"_s)->text, u"000007"_s);
    EXPECT_EQ(page.find(u"QRLabel20"_s)->text, u"微信"_s);
    EXPECT_EQ(page.find(u"QRLabel15"_s)->text, u"收据号：2026-000012"_s);
    EXPECT_EQ(page.find(u"QRLabel18"_s)->text, QString()); // the first print
    // The number, student and method sit under the title, above the column titles.
    for (const char* name : {"QRLabel15", "QRLabel17", "QRLabel20"}) {
        SCOPED_TRACE(name);
        // The 0.01 allows for rounding where two items touch exactly.
        EXPECT_GT(page.find(QString::fromLatin1(name))->rect.top(), title->rect.bottom() - 0.01);
        EXPECT_LT(page.find(QString::fromLatin1(name))->rect.bottom(), page.find(u"QRLabel6"_s)->rect.top() + 0.01);
    }
    EXPECT_EQ(page.find(u"QRLabel13"_s)->text, u"经办人："_s);
    EXPECT_EQ(page.find(u"QRLabel14"_s)->text, u"超级用户"_s);
    // The summary sits in its box under the lines.
    EXPECT_GT(page.find(u"QRLabel12"_s)->rect.top(), names[1]->rect.bottom() - 0.01);
}

TEST_F(Receipt, SavedAsPdfReadsBackAsShown)
{
    if (!harness::pdfToTextInstalled())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = sys.dir.filePath(u"收据.pdf"_s);
    ASSERT_TRUE(document.writePdf(pdf));
    QString text = harness::pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    // Text taken out of a PDF can gain or lose blanks and line breaks, so white space is removed
    // from both sides before comparing.
    text.remove(QRegularExpression(u"\\s"_s));
    for (const ReportItem& item : document.pages[0].items) {
        // Items that are not text can not be found in the extracted text, and an empty string
        // would match anything.
        if (item.kind != ReportItem::Kind::Text || item.text.isEmpty())
            continue;
        QString shown = item.text;
        shown.remove(QRegularExpression(u"\\s"_s));
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in " << text.toStdString();
    }
}

TEST_F(Receipt, AReprintShowsTheStoredLinesAndSaysSo)
{
    Receipts::Receipt r = paid();
    r.lines = {{u"美术"_s, QVariant(), QVariant(), 12, 24, Money::fromYuan(960)}};
    r.number.clear(); // written with numbering off
    // The second argument marks the print as a reprint, which fills the label that is empty on a
    // first print.
    sfreportForm->printReceipt(r, true);
    // One print comes from the fixture and one from this test.
    ASSERT_EQ(catcher->calls, 2);
    const ReportPage& page = catcher->document.pages[0];
    EXPECT_EQ(page.find(u"QRLabel18"_s)->text, u"补打"_s);
    // Without a number the whole label stays empty, including its 收据号 prefix.
    EXPECT_EQ(page.find(u"QRLabel15"_s)->text, QString());
    const auto names = page.named(u"QRDBText1"_s);
    // A single line shows that the two courses still in the temporary table are not mixed into the
    // reprint.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->text, u"美术"_s);
    EXPECT_EQ(page.named(u"QRDBText6"_s)[0]->text, u"960.00"_s);
}
