#pragma once
// The printed lists of the statistics screens: A4 portrait, 10 mm margins,
// 宋体 9 pt, printed even when empty. A title band holds the heading
// (华文中宋 16 pt, centred), `QRLabel4` after the period's caption and
// `QRLabel5` after "打印时间："; below it a column header and a detail band of
// ruled boxes, and optionally a totals row.
#include "core/report.h"

#include <QList>
#include <QObject>

class TableSource;

struct ListColumn {
    QString caption;
    int px; // box width as designed, in screen pixels
    QString field;
};

class StatsListReport : public QObject {
    Q_OBJECT
public:
    StatsListReport(const QString& caption, const QString& heading, const QString& periodCaption,
                    const QList<ListColumn>& columns, QObject* parent = nullptr);

    QString caption() const { return m_caption; }
    // Prints the rows of `source` as they are shown, through the preview.
    void preview(TableSource* source);

    Report* QuickRep1;
    ReportLabel* QRLabel4;
    ReportLabel* QRLabel5;

protected:
    // A summary band: a box under each column with these texts; a text
    // starting with "sum:" is the sum of the named field.
    void addSummary(const QStringList& cells);

private:
    QString m_caption;
    QList<ListColumn> m_columns;
    QList<double> m_left; // mm, per column
};
