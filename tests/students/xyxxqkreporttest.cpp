/*
 * Fills a report form's value labels, previews it, and checks the document that comes out. The
 * preview handler is set on the Report class, not on one form, so the capture has to be in place
 * before form.preview() runs. The checks go from the page count and size to the texts, then to
 * item positions and row heights.
 */
#include "students/xyxxqkreport.h"

#include <gtest/gtest.h>

namespace {

// Catches the document a preview call hands over, in place of the window.
struct CapturedPreview {
    CapturedPreview()
    {
        // The handler holds this, so the object must stay in place until the destructor clears it.
        // The document is copied because d is only a reference for the length of the call.
        Report::setPreviewHandler([this](Report&, const ReportDocument& d) {
            document = d;
            ++calls;
        });
    }
    ~CapturedPreview() { Report::setPreviewHandler({}); }
    ReportDocument document;
    int calls = 0;
};

} // namespace

TEST(TxyxxqkreportForm, CarriesThePanelTextsOnOneHalfSheet)
{
    TxyxxqkreportForm form;
    EXPECT_EQ(form.caption(), "学员学习情况");
    const QList<ReportLabel*> values = {form.QRLabel17, form.QRLabel18, form.QRLabel19,
                                        form.QRLabel20, form.QRLabel21, form.QRLabel22,
                                        form.QRLabel23, form.QRLabel24, form.QRLabel25,
                                        form.QRLabel26, form.QRLabel27, form.QRLabel28};
    QStringList texts = {"X0001", "张三", "男", "110101199001011234", "正常", "2005-09-01",
                         "12次", "150.00元", "13800138000；010-12345678", "北京市海淀区学院路1号",
                         "周末班"};
    texts.append(QString("每次课后认真完成作业。").repeated(40));   // far more than the row holds
    // Entry i belongs to QRLabel(17 + i): texts[0] goes to QRLabel17, and the appended text of 11
    // x 40 = 440 characters, at index 11, to QRLabel28. Both lists must keep the same length and
    // order.
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i]->name(), QStringLiteral("QRLabel%1").arg(17 + i));
        values[i]->setText(texts[i]);
    }

    CapturedPreview captured;
    form.preview();
    ASSERT_EQ(captured.calls, 1);
    const ReportDocument& doc = captured.document;
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageSizeMm(), QSizeF(210, 148.5));

    const ReportPage& page = doc.pages[0];
    const QStringList onPage = page.texts();
    for (const QString& t : texts)
        EXPECT_TRUE(onPage.contains(t)) << t.toStdString();
    for (const char* caption : {"学员学习情况", "学员编号", "学员姓名", "学员性别", "证件号码",
                                "学员状态", "入学时间", "上课次数", "欠费金额", "联系电话",
                                "联系地址", "其它信息", "学习\n情况"})
        EXPECT_TRUE(onPage.contains(caption)) << caption;

    // Inside the 10 mm margins; the study record is the tallest, wrapped cell.
    const QRectF content(10, 10, 190, 128.5);
    // The content box is the page less 10 mm a side: 210 - 20 = 190 and 148.5 - 20 = 128.5. The
    // extra 0.01 keeps rounding from failing an item that sits exactly on the edge.
    for (const ReportItem& it : page.items)
        EXPECT_TRUE(content.adjusted(-0.01, -0.01, 0.01, 0.01).contains(it.rect)) << it.name.toStdString();
    const ReportItem* record = page.find("QRLabel28");
    const ReportItem* other = page.find("QRLabel27");
    ASSERT_TRUE(record && other);
    EXPECT_TRUE(record->wordWrap && other->wordWrap);
    EXPECT_GT(record->rect.height(), other->rect.height());
    EXPECT_GT(other->rect.height(), page.find("QRLabel25")->rect.height());
    EXPECT_EQ(page.find("QRLabel1")->alignment, Qt::AlignCenter);
}
