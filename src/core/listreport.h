#pragma once
// The payment and arrears lists print alike: A4 portrait, 10 mm margins,
// 宋体 9 pt, a title band (heading, period, print time), a row of ruled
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
};

struct Parts {
    ReportLabel* period;    // QRLabel4
    ReportLabel* printedAt; // QRLabel5
    ReportBand* summary;
    QList<QRectF> cells; // the columns' boxes, mm from the band's left
};

double mm(double px);
// Builds page, title, column header and detail bands; the summary band is
// left empty, as high as a row.
Parts build(Report* report, const QString& heading, const QList<Column>& columns);

} // namespace ListReport
