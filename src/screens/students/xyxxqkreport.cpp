/*
 * Builds the printed sheet once, in the constructor: a title band with a heading and a grid of
 * boxes placed from two arrays, column edges and row heights in millimetres. Local lambdas draw
 * each box and put a fixed caption or an empty value label into it. The value labels are public
 * members, so their texts must be set before preview() shows the report.
 */
#include "screens/students/xyxxqkreport.h"

namespace {

// Half an A4 sheet, 10 mm margins: 190 mm of width for the table.
// Each row is four caption/value pairs; the last value holds an 18-digit
// ID number.
constexpr double kCols[] = {0, 16, 46, 62, 92, 108, 136, 152, 190};
constexpr double kTableTop = 12;
constexpr double kRowHeights[] = {8, 8, 8, 20, 70};
constexpr double kPadding = 1;

} // namespace

TxyxxqkreportForm::TxyxxqkreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    QuickRep1->setPageSizeMm(210, 148.5);
    QuickRep1->setMargins(QMarginsF(10, 10, 10, 10));
    QuickRep1->setFont(Report::pointFont(QStringLiteral("宋体"), 9));

    // Top edge of each row, then the bottom of the last: 12, 20, 28, 36, 56, 126. The band is 126
    // mm high and the page leaves 148.5 - 20 = 128.5 mm between its margins, so the rows can grow
    // by 2.5 mm at most.
    double rowTop[6] = {kTableTop};
    for (int r = 0; r < 5; ++r)
        rowTop[r + 1] = rowTop[r] + kRowHeights[r];
    TitleBand1 = QuickRep1->addBand(BandKind::Title, rowTop[5]);

    ReportLabel* heading = TitleBand1->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, kCols[8], 10),
                                                QStringLiteral("学员学习情况"), Qt::AlignCenter);
    heading->setFont(Report::pixelFont(QStringLiteral("华文中宋"), 21));

    int boxes = 0;
    // Starts at 1 because the heading is QRLabel1. The twelve captions become QRLabel2 to
    // QRLabel13; with four more, the last would take the name QRLabel17, which belongs to the
    // first value.
    int captions = 1;
    auto cell = [&](int row, int from, int to) {
        const QRectF r(kCols[from], rowTop[row], kCols[to] - kCols[from], kRowHeights[row]);
        TitleBand1->addBox(QStringLiteral("QRShape%1").arg(++boxes), r);
        return r;
    };
    auto addCaption = [&](int row, int col, const QString& text) {
        TitleBand1->addLabel(QStringLiteral("QRLabel%1").arg(++captions), cell(row, col, col + 1), text, Qt::AlignCenter);
    };
    // from and to are indexes of edges in kCols, so a value can span columns: from 1 to 4 runs
    // from 16 to 92 mm. The text sits 1 mm inside the box at the sides and 0.5 mm at top and
    // bottom.
    auto value = [&](int row, int from, int to, int number, Qt::Alignment align, bool wrap) {
        const QRectF r = cell(row, from, to).adjusted(kPadding, kPadding / 2, -kPadding, -kPadding / 2);
        ReportLabel* l = TitleBand1->addLabel(QStringLiteral("QRLabel%1").arg(number), r, {}, align);
        l->setWordWrap(wrap);
        return l;
    };
    const Qt::Alignment line = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment block = Qt::AlignLeft | Qt::AlignTop;

    addCaption(0, 0, QStringLiteral("学员编号"));
    QRLabel17 = value(0, 1, 2, 17, line, false);
    addCaption(0, 2, QStringLiteral("学员姓名"));
    QRLabel18 = value(0, 3, 4, 18, line, false);
    addCaption(0, 4, QStringLiteral("学员性别"));
    QRLabel19 = value(0, 5, 6, 19, line, false);
    addCaption(0, 6, QStringLiteral("证件号码"));
    QRLabel20 = value(0, 7, 8, 20, line, false);

    addCaption(1, 0, QStringLiteral("学员状态"));
    QRLabel21 = value(1, 1, 2, 21, line, false);
    addCaption(1, 2, QStringLiteral("入学时间"));
    QRLabel22 = value(1, 3, 4, 22, line, false);
    addCaption(1, 4, QStringLiteral("上课次数"));
    QRLabel23 = value(1, 5, 6, 23, line, false);
    addCaption(1, 6, QStringLiteral("欠费金额"));
    QRLabel24 = value(1, 7, 8, 24, line, false);

    addCaption(2, 0, QStringLiteral("联系电话"));
    QRLabel25 = value(2, 1, 4, 25, line, false);
    addCaption(2, 4, QStringLiteral("联系地址"));
    QRLabel26 = value(2, 5, 8, 26, line, true);

    addCaption(3, 0, QStringLiteral("其它信息"));
    QRLabel27 = value(3, 1, 8, 27, block, true);

    addCaption(4, 0, QStringLiteral("学习\n情况"));
    QRLabel28 = value(4, 1, 8, 28, block, true);
}

void TxyxxqkreportForm::preview() { QuickRep1->preview(); }
