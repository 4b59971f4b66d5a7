#pragma once
// Reading back what a screen shows or prints: a grid's cells, a chart's
// points, a report's texts, a PDF's text layer; and a catcher for the
// documents screens hand to the preview.
#include "core/report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class ChartView;
class DBGrid;

namespace harness {

// A cell as the grid shows it (or its value as held, with DBGrid::ValueRole).
QString cell(const DBGrid* grid, int row, int col, int role = Qt::DisplayRole);
// A column, top to bottom.
QStringList column(const DBGrid* grid, int col, int role = Qt::DisplayRole);
// The shown cells of a row whose text, with the cell's padding, is wider than
// its column (drawn elided), as "title: text (needs N px of M)".
QStringList cutCells(const DBGrid* grid, int row);
// Each bar or slice as "label=value", in order.
QStringList chartPoints(const ChartView* chart);
// Whether a printed text fits its rect whole at its font: the width of its
// longest line and the height of all its lines, wrapped when the item wraps.
bool fitsItsBox(const ReportItem& item);
// A long address, 60 characters with a run of digits.
QString longAddress();
// The texts one element printed, over all pages.
QStringList printed(const ReportDocument& doc, const QString& element);
// A PDF's text layer as a reader of the file gets it (poppler's pdftotext);
// check pdfToTextInstalled() first.
bool pdfToTextInstalled();
QString pdfText(const QString& file);

// Catches what a screen hands to the preview, in place of the window, and
// restores the previous handler afterwards (create it after a system start,
// which installs the real preview).
class CapturedPreview {
public:
    CapturedPreview();
    ~CapturedPreview();
    CapturedPreview(const CapturedPreview&) = delete;
    CapturedPreview& operator=(const CapturedPreview&) = delete;
    std::function<void(const ReportDocument&)> onPreview; // runs while the "window" is open
    ReportDocument document;                              // the last one
    std::vector<ReportDocument> documents;                // every one, in order
    QList<Report*> reports;                               // whose they were
    int calls = 0;

private:
    Report::PreviewHandler m_previous;
};

} // namespace harness
