/*
 * Lays out the list from one column table: each entry gives the heading text, the field to print
 * and the width, and the constructor turns it into a header cell and a detail cell at the same
 * horizontal position. Adding or resizing a column therefore starts in that table, and the title
 * follows the total width.
 */
#include "screens/students/xyxxreport.h"

using namespace Qt::StringLiterals;

namespace {
struct Column {
    const char16_t* title;
    const char16_t* field;
    double px;
    bool wrap = false; // long texts: wrapped, and smaller when the lines don't fit
};
// clang-format off
constexpr Column kColumns[] = {
    // clang-format off
    {u"学员编号", u"学员编号", 80}, {u"学员姓名", u"学员姓名", 80}, {u"入学时间", u"入学时间", 80},
    {u"移动电话", u"移动电话", 80}, {u"固定电话", u"固定电话", 80}, {u"学员状态", u"学员状态", 60},
    {u"证件号码", u"证件号码", 120}, {u"联系地址", u"联系地址", 130, true},
    // clang-format on
};
// clang-format on
constexpr double kPadding = 1;
} // namespace

TxyxxreportForm::TxyxxreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    QuickRep1->setPageSize(QPageSize(QPageSize::A4));
    QuickRep1->setMargins(QMarginsF(10, 11, 10, 10));
    QuickRep1->setFont(Report::pointFont(u"宋体"_s, 9));

    // Summed before the bands are made, so that the title is centred over the table and not over
    // the page.
    double width = 0;
    for (const Column& c : kColumns)
        width += mm(c.px);

    TitleBand1 = QuickRep1->addBand(BandKind::Title, mm(40));
    ReportLabel* title = TitleBand1->addLabel(u"QRLabel1"_s, QRectF(0, 0, width, mm(40)), caption(), Qt::AlignCenter);
    title->setFont(Report::pixelFont(u"华文中宋"_s, 21));

    ColumnHeaderBand1 = QuickRep1->addBand(BandKind::ColumnHeader, mm(25));
    DetailBand1 = QuickRep1->addBand(BandKind::Detail, mm(25));
    double left = 0;
    int n = 0;
    for (const Column& c : kColumns) {
        ++n;
        const QRectF cell(left, 0, mm(c.px), mm(25));
        const QRectF inner = cell.adjusted(kPadding, 0, -kPadding, 0);
        ColumnHeaderBand1->addBox(u"QRShape%1"_s.arg(n), cell);
        ColumnHeaderBand1->addLabel(u"QRLabel%1"_s.arg(n + 1), inner, QString::fromUtf16(c.title), Qt::AlignCenter);
        // The 8 is the number of columns: header boxes are QRShape1 to QRShape8, detail boxes
        // QRShape9 to QRShape16. With a ninth column it must become 9, or two boxes would share
        // the name QRShape9.
        DetailBand1->addBox(u"QRShape%1"_s.arg(n + 8), cell);
        DetailBand1->addField(u"QRDBText%1"_s.arg(n), inner, QString::fromUtf16(c.field))->setWordWrap(c.wrap);
        left += mm(c.px);
    }
}

void TxyxxreportForm::preview() { QuickRep1->preview(); }
