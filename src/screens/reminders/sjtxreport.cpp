/*
 * Lays out an A4 list report in millimetres: a title band with the query type and print time, a
 * header row, and a detail row repeated for the data. The caller fills QRLabel3 and QRLabel5 and
 * sets the data source before calling preview().
 */
#include "screens/reminders/sjtxreport.h"

using namespace Qt::StringLiterals;

namespace {
struct Column {
    const char16_t* title;
    double mm;
};
// Each title also serves as the field name of the detail cell, so it must match a column of the
// data source. The widths add up to 187 mm, which fits the 190 mm left between the margins.
constexpr Column kColumns[] = {{u"学员编号", 21}, {u"学员姓名", 21}, {u"联系电话", 42},
                               {u"提醒类型", 21}, {u"提醒时间", 34}, {u"提醒内容", 48}};
constexpr double kRow = 6.6;
constexpr double kPadding = 1;
} // namespace

TsjtxreportForm::TsjtxreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    QuickRep1->setPageSize(QPageSize(QPageSize::A4));
    QuickRep1->setMargins(QMarginsF(10, 10, 10, 10));
    QuickRep1->setFont(Report::pointFont(u"宋体"_s, 9));

    double width = 0;
    for (const Column& c : kColumns)
        width += c.mm;

    TitleBand1 = QuickRep1->addBand(BandKind::Title, 20);
    ReportLabel* title = TitleBand1->addLabel(u"QRLabel1"_s, QRectF(0, 0, width, 11), caption(), Qt::AlignCenter);
    title->setFont(Report::pixelFont(u"华文中宋"_s, 21));
    TitleBand1->addLabel(u"QRLabel2"_s, QRectF(0, 13, 18, 6), u"查询类型："_s);
    QRLabel3 = TitleBand1->addLabel(u"QRLabel3"_s, QRectF(18, 13, 60, 6));
    TitleBand1->addLabel(u"QRLabel4"_s, QRectF(width - 62, 13, 18, 6), u"打印时间："_s);
    QRLabel5 = TitleBand1->addLabel(u"QRLabel5"_s, QRectF(width - 44, 13, 44, 6));

    ColumnHeaderBand1 = QuickRep1->addBand(BandKind::ColumnHeader, kRow);
    DetailBand1 = QuickRep1->addBand(BandKind::Detail, kRow);
    double left = 0;
    int n = 0;
    for (const Column& c : kColumns) {
        ++n;
        const QRectF cell(left, 0, c.mm, kRow);
        // Text keeps 1 mm away from the box on either side: a 21 mm column leaves 19 mm for it.
        const QRectF inner = cell.adjusted(kPadding, 0, -kPadding, 0);
        ColumnHeaderBand1->addBox(u"QRShape%1"_s.arg(n), cell);
        // Header labels continue after the five of the title band, as QRLabel6 to QRLabel11.
        ColumnHeaderBand1->addLabel(u"QRLabel%1"_s.arg(n + 5), inner, QString::fromUtf16(c.title), Qt::AlignCenter);
        DetailBand1->addBox(u"QRShape%1"_s.arg(n + 6), cell);
        DetailBand1->addField(u"QRDBText%1"_s.arg(n), inner, QString::fromUtf16(c.title));
        left += c.mm;
    }
}

void TsjtxreportForm::preview() { QuickRep1->preview(); }
