#pragma once
// The printed lists (payment records, arrears, the statistics lists) print
// alike: A4 portrait, 10 mm margins, 宋体 9 pt, printed even when empty; a
// title band (heading, period after its caption, print time), a row of ruled
// column boxes over the detail rows, and a summary band the report fills.
#include "core/report.h"

#include <QList>
#include <QString>

namespace ListReport {

struct Column {
    QString title;
    QString field;
    int px; // width as designed on a 96-dpi screen
    bool money = false;
    bool wrap = false; // long texts (addresses): wrapped, and smaller when the lines don't fit
};

struct Parts {
    ReportLabel* period;    // QRLabel4
    ReportLabel* printedAt; // QRLabel5
    ReportBand* summary;
    QList<QRectF> cells; // the columns' boxes, mm from the band's left
};

// One box of a totals row: a caption, or the sum of a field.
struct Total {
    QString text;
    QString sumOf;
};

// Builds page, title, column header and detail bands; the table sits in the
// middle of the page. The summary band is left empty, as high as a row.
Parts build(Report* report, const QString& heading, const QList<Column>& columns,
            const QString& periodCaption = QStringLiteral("统计日期："));

// A totals row in the summary band: a box under each of the first columns
// with its total. The sums are QRExpr<firstSum>, QRExpr<firstSum + 1>, …
void addTotals(const Parts& parts, const QList<Total>& totals, int firstSum = 1);

} // namespace ListReport
