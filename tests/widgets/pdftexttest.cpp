#include "widgets/pdftext.h"
#include "core/report.h"
#include "support/readers.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

using namespace Qt::StringLiterals;

namespace {
QString withoutSpaces(QString s)
{
    s.remove(QRegularExpression(u"\\s"_s));
    return s;
}

// Characters whose glyphs the CJK fonts share with look-alike radicals.
const QString kLine = u"金额 门头广告 经办人 长 马 鱼 见 页 车 贝 风 飞 食 龙 齐 黄 走 立 日 月 水 火 山 人 口 学员姓名 收据"_s;
} // namespace

TEST(PdfText, ReadsBackAsDrawnInEveryFont)
{
    if (!harness::pdfToTextInstalled())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Report r(u"文字层"_s);
    r.setPageSizeMm(320, 143);
    ReportBand* title = r.addBand(BandKind::Title, 60);
    QFont heading = Report::pointFont(u"华文中宋"_s, 14);
    heading.setBold(true);
    title->addLabel(u"A"_s, QRectF(0, 0, 300, 10), kLine)->setFont(heading);
    title->addLabel(u"B"_s, QRectF(0, 15, 300, 10), kLine)->setFont(Report::pointFont(u"宋体"_s, 9));
    title->addLabel(u"C"_s, QRectF(0, 30, 300, 10), kLine)->setFont(Report::pointFont(u"Noto Sans CJK SC"_s, 9));
    const ReportDocument doc = r.render();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"t.pdf"_s);
    ASSERT_TRUE(doc.writePdf(pdf));
    EXPECT_EQ(withoutSpaces(harness::pdfText(pdf)), withoutSpaces(kLine).repeated(3))
        << harness::pdfText(pdf).toStdString();

    // Printing into a file gives the same text.
    r.printerSettings().outputFileName = dir.filePath(u"p.pdf"_s);
    ASSERT_TRUE(r.print(doc));
    EXPECT_EQ(withoutSpaces(harness::pdfText(r.printerSettings().outputFileName)), withoutSpaces(kLine).repeated(3));
}

TEST(PdfText, MendsOnlyMapsOfGlyphsThatWereDrawn)
{
    const QFont font(u"Noto Sans CJK SC"_s);
    // 金 drawn: its radical look-alike in a one-code entry and in a list is
    // mended; a run of codes and a character not drawn are left.
    QByteArray pdf = "stream\nbegincmap\n3 beginbfrange\n<0001> <0001> <2FA6>\n<0002> <0004> [<2FA6> <0041> <2ED4>]\n"
                     "<0005> <0006> <2FA6>\nendbfrange\n1 beginbfchar\n<0007> <2FA6>\nendbfchar\nendcmap\nendstream";
    const QByteArray before = pdf;
    EXPECT_EQ(PdfText::mendUnicodeMaps(pdf, u"金A"_s, {font}), 3);
    EXPECT_EQ(pdf.size(), before.size());
    EXPECT_TRUE(pdf.contains("<0001> <0001> <91D1>"));
    EXPECT_TRUE(pdf.contains("[<91D1> <0041> <2ED4>]")); // 门 was not drawn
    EXPECT_TRUE(pdf.contains("<0005> <0006> <2FA6>"));
    EXPECT_TRUE(pdf.contains("<0007> <91D1>"));
    // Nothing drawn, nothing mended.
    QByteArray again = before;
    EXPECT_EQ(PdfText::mendUnicodeMaps(again, QString(), {font}), 0);
    EXPECT_EQ(again, before);
}
