/*
 * Fills the labels of a half-sheet student report, previews it and checks the items laid out on
 * its page. The first test covers the whole sheet: texts, captions, margins, row heights and an
 * overlong record. The second looks only at a long address. In both, a CapturedPreview is created
 * before preview() is called, because the assertions read the document it collects.
 */
#include "screens/students/xyxxqkreport.h"
#include "support/readers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;

TEST(TxyxxqkreportForm, CarriesThePanelTextsOnOneHalfSheet)
{
    TxyxxqkreportForm form;
    EXPECT_EQ(form.caption(), u"学员学习情况"_s);
    const QList<ReportLabel*> values = {form.QRLabel17, form.QRLabel18, form.QRLabel19, form.QRLabel20,
                                        form.QRLabel21, form.QRLabel22, form.QRLabel23, form.QRLabel24,
                                        form.QRLabel25, form.QRLabel26, form.QRLabel27, form.QRLabel28};
    // Texts pair with the labels by index: these eleven go to QRLabel17 to QRLabel27, and the
    // string appended below, 11 characters times 40, goes to QRLabel28.
    QStringList texts = {
        u"X0001"_s,      u"张三"_s, u"男"_s,       u"110101199001011234"_s,        u"正常"_s,
        u"2005-09-01"_s, u"12次"_s, u"150.00元"_s, u"13800138000；010-12345678"_s, u"北京市海淀区学院路1号"_s,
        u"周末班"_s};
    texts.append(QString(u"每次课后认真完成作业。"_s).repeated(40)); // far more than the row holds
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i]->name(), QStringLiteral("QRLabel%1").arg(17 + i));
        values[i]->setText(texts[i]);
    }

    CapturedPreview captured;
    form.preview();
    ASSERT_EQ(captured.calls, 1);
    const ReportDocument& doc = captured.document;
    ASSERT_EQ(doc.pageCount(), 1);
    // Half of an A4 sheet of 210 by 297 mm: 297 / 2 = 148.5.
    EXPECT_EQ(doc.pageSizeMm(), QSizeF(210, 148.5));

    const ReportPage& page = doc.pages[0];
    const QStringList onPage = page.texts();
    // contains() compares whole strings, so a text that was shortened or split between items fails
    // here.
    for (const QString& t : texts)
        EXPECT_TRUE(onPage.contains(t)) << t.toStdString();
    for (const QString& caption :
         {u"学员学习情况"_s, u"学员编号"_s, u"学员姓名"_s, u"学员性别"_s, u"证件号码"_s, u"学员状态"_s, u"入学时间"_s,
          u"上课次数"_s, u"欠费金额"_s, u"联系电话"_s, u"联系地址"_s, u"其它信息"_s, u"学习\n情况"_s})
        EXPECT_TRUE(onPage.contains(caption)) << caption.toStdString();

    // Inside the 10 mm margins; the study record is the tallest, wrapped cell.
    const QRectF content(10, 10, 190, 128.5);
    // The box is the sheet less 10 mm on each side, 210 - 20 by 148.5 - 20; the extra 0.01 mm
    // leaves room for floating-point rounding.
    for (const ReportItem& it : page.items)
        EXPECT_TRUE(content.adjusted(-0.01, -0.01, 0.01, 0.01).contains(it.rect)) << it.name.toStdString();
    const ReportItem* record = page.find(u"QRLabel28"_s);
    const ReportItem* other = page.find(u"QRLabel27"_s);
    ASSERT_TRUE(record && other);
    EXPECT_TRUE(record->wordWrap && other->wordWrap);
    EXPECT_GT(record->rect.height(), other->rect.height());
    EXPECT_GT(other->rect.height(), page.find(u"QRLabel25"_s)->rect.height());
    EXPECT_EQ(page.find(u"QRLabel1"_s)->alignment, Qt::AlignCenter);
    EXPECT_TRUE(harness::fitsItsBox(*record)) << "a long record is smaller, not cut";
}

TEST(TxyxxqkreportForm, ALongAddressShowsWholeInItsBox)
{
    TxyxxqkreportForm form;
    form.QRLabel26->setText(harness::longAddress());
    CapturedPreview captured;
    form.preview();
    const ReportItem* address = captured.document.pages[0].find(u"QRLabel26"_s);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text, harness::longAddress());
    EXPECT_TRUE(harness::fitsItsBox(*address));
}
