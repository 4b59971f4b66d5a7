#pragma once
// "导出": one writer for every list. It writes the rows of a grid's source as
// the grid shows them (filter and order, titles, hidden columns left out) to
// an Excel workbook (.xlsx) or a UTF-8 CSV file with a byte-order mark.
#include <QList>
#include <QString>

#include <functional>

class DBGrid;
class QWidget;
class TableSource;

namespace Exporter {

// Columns to write, by field index, in order; the titles are the field names.
// The format follows the file's suffix (.csv, anything else is .xlsx). Text
// stays text (0001 keeps its zeros; in CSV a text beginning with = + - or @
// gets a leading apostrophe, so that it is never run as a formula), money is
// a number with two decimals, dates are dates. Returns an empty text, or what
// went wrong.
// progress, when given, hears of each row written (a long list reads its
// rows page by page as it is written).
QString write(const TableSource& source, const QList<int>& fields, const QString& path,
              const std::function<void(int row)>& progress = {});

// The fields a grid shows, in order.
QList<int> shownFields(const DBGrid* grid);

// The path written for the name and file type chosen in the save dialog: a
// name ending in .xlsx or .csv keeps it, any other gets the chosen type's
// suffix added (.xlsx unless CSV was chosen).
QString pathForType(const QString& path, const QString& chosenFilter);

// Asks where to save (the choosers seam), writes the fields of every row of
// source and tells the operator how it went.
void exportSource(QWidget* parent, const TableSource& source, const QList<int>& fields, const QString& suggestedName);
// The same for the rows and columns a grid shows; nothing is asked when the
// grid has no source.
void exportGrid(QWidget* parent, const DBGrid* grid, const QString& suggestedName);

} // namespace Exporter
