/*
 * Builds the common frame of the printed lists and, on request, a row of totals. build turns the
 * column widths into millimetre boxes once and uses them for header and detail alike. It returns
 * them in Parts with the labels and band left to fill, and addTotals reuses those boxes, so it has
 * to follow build.
 */
#include "core/listreport.h"

namespace ListReport {

namespace {
constexpr double kTitlePx = 65;
constexpr double kRowPx = 25;
constexpr double kPaddingMm = 1;
} // namespace

Parts build(Report* report, const QString& heading, const QList<Column>& columns, const QString& periodCaption)
{
    report->setPageSize(QPageSize(QPageSize::A4));
    report->setMargins(QMarginsF(10, 10, 10, 10));
    report->setFont(Report::pointFont(QStringLiteral("宋体"), 9));
    // A4 is 210 mm wide, so the two 10 mm margins leave 190 mm.
    const double page = report->pageSizeMm().width() - 20;

    double total = 0;
    for (const Column& c : columns)
        total += mm(c.px);
    QList<QRectF> cells;
    // Columns totalling 150 mm start at (190 - 150) / 2 = 20 mm. For a table wider than the page
    // the difference is negative, and qMax starts it at the left edge instead.
    double left = qMax(0.0, (page - total) / 2);
    for (const Column& c : columns) {
        cells.append(QRectF(left, 0, mm(c.px), mm(kRowPx)));
        left += mm(c.px);
    }

    ReportBand* title = report->addBand(BandKind::Title, mm(kTitlePx));
    ReportLabel* h = title->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, page, 9), heading, Qt::AlignCenter);
    h->setFont(Report::pointFont(QStringLiteral("华文中宋"), 16));
    // The captions are 5 mm high and start 6 mm above the band's bottom, leaving 1 mm beneath. On
    // a 190 mm line the print time's caption runs from 120 to 138 mm and its value from there to
    // 190.
    const double line = mm(kTitlePx) - 6;
    title->addLabel(QStringLiteral("QRLabel2"), QRectF(0, line, 18, 5), periodCaption);
    ReportLabel* period = title->addLabel(QStringLiteral("QRLabel4"), QRectF(18, line, 70, 5));
    title->addLabel(QStringLiteral("QRLabel3"), QRectF(page - 70, line, 18, 5), QStringLiteral("打印时间："));
    ReportLabel* printed = title->addLabel(QStringLiteral("QRLabel5"), QRectF(page - 52, line, 52, 5));

    ReportBand* header = report->addBand(BandKind::ColumnHeader, mm(kRowPx));
    ReportBand* detail = report->addBand(BandKind::Detail, mm(kRowPx));
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const QRectF box = cells[i];
        // Text keeps 1 mm clear of the side rules, while the boxes stay full width so that
        // neighbours share an edge.
        const QRectF inner = box.adjusted(kPaddingMm, 0, -kPaddingMm, 0);
        header->addBox(QStringLiteral("QRShape%1").arg(i + 1), box);
        header->addLabel(QStringLiteral("QRLabelH%1").arg(i + 1), inner, c.title, Qt::AlignCenter);
        detail->addBox(QStringLiteral("QRShapeD%1").arg(i + 1), box);
        detail
            ->addField(QStringLiteral("QRDBText%1").arg(i + 1), inner, c.field,
                       c.money ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter)
            ->setWordWrap(c.wrap);
    }
    ReportBand* summary = report->addBand(BandKind::Summary, mm(kRowPx));
    return {period, printed, summary, cells};
}

void addTotals(const Parts& parts, const QList<Total>& totals, int firstSum)
{
    int sum = firstSum;
    // Stops at the shorter list: two totals under five columns box only the first two, and totals
    // beyond the last column are dropped.
    for (int i = 0; i < totals.size() && i < parts.cells.size(); ++i) {
        const QRectF box = parts.cells[i];
        const QRectF inner = box.adjusted(kPaddingMm, 0, -kPaddingMm, 0);
        parts.summary->addBox(QStringLiteral("QRShapeS%1").arg(i + 1), box);
        // An empty sumOf marks a caption; otherwise the sum is used and text is ignored. Only sums
        // advance the counter, so a caption followed by two sums, from firstSum 1, gives
        // QRLabelS1, QRExpr1 and QRExpr2.
        if (totals[i].sumOf.isEmpty())
            parts.summary->addLabel(QStringLiteral("QRLabelS%1").arg(i + 1), inner, totals[i].text, Qt::AlignCenter);
        else
            parts.summary->addSum(QStringLiteral("QRExpr%1").arg(sum++), inner, totals[i].sumOf);
    }
}

} // namespace ListReport
