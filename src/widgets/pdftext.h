#pragma once
// The text layer of a PDF written by Qt. Qt maps each embedded glyph back to
// the lowest code point that shows it; CJK fonts share glyphs between an
// ideograph and its look-alike radical (金 and ⾦, 门 and ⻔), so copying or
// searching the file gives the radicals. This puts the characters that were
// drawn back in the maps.
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

class ReportDocument;

namespace PdfText {

// Rewrites, in place and at the same length, every code point of the PDF's
// ToUnicode maps that was not drawn but shares its glyph, in one of the
// fonts, with a character that was. The number of code points replaced.
int mendUnicodeMaps(QByteArray& pdf, const QString& drawnText, const QList<QFont>& fonts);
// The same for a file written from the document; false when it can't be
// read or written.
bool mendFile(const QString& fileName, const ReportDocument& document);

} // namespace PdfText
