#pragma once
// Reads one member of a zip file (an .xlsx workbook), to check what an
// export wrote. Stored and deflated members; no zip64, no encryption.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace harness {

// The member's bytes; empty when the file or the member is missing.
QByteArray zipMember(const QString& zipPath, const QString& member);

// The cells of the first worksheet of a workbook as texts, row by row
// (shared strings resolved, numbers as written, empty cells empty).
QList<QStringList> xlsxCells(const QString& path);

} // namespace harness
