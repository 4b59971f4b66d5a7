#pragma once
// Reads the cells of a list someone else kept: the first worksheet of an
// Excel workbook (.xlsx) or a CSV file (UTF-8, or GBK/GB18030 when the bytes
// are not UTF-8), every cell as text. Dates stored as serial numbers read as
// yyyy-MM-dd (with hh:mm:ss when they carry a time of day), whole numbers
// without a decimal point.
#include <QList>
#include <QString>
#include <QStringList>

namespace SheetFile {

struct Sheet {
    QList<QStringList> rows; // row by row, trailing empty rows left out
    QString problem;         // empty, or why the file could not be read
};

// By the file's suffix: .csv (and .txt) as CSV, anything else as a workbook.
Sheet read(const QString& path);
Sheet readCsv(const QByteArray& bytes);
Sheet readXlsx(const QString& path);

// The text of an Excel date serial number (days after 1899-12-30).
QString serialDateText(double serial);

} // namespace SheetFile
