/*
 * Corrects the glyph-to-text maps inside a finished PDF. mendFile collects the text and the
 * distinct fonts of the document, mendUnicodeMaps records which drawn character each glyph stands
 * for and walks the maps, and mendHex rewrites one code point at a time with the answer of
 * drawnFor. The maps are looked for as plain text in the file's bytes. Each replacement has the
 * length of what it replaces, so the byte offsets stored in the PDF stay valid.
 */
#include "widgets/pdftext.h"

#include "core/report.h"

#include <QFile>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

namespace PdfText {

namespace {

struct FontGlyphs {
    QRawFont raw;
    QHash<quint32, char16_t> drawnByGlyph; // glyph -> a character drawn with it
};

// Glyph 0 is the font's missing-character glyph, so callers read 0 as "this font can't show it".
quint32 glyphOf(const QRawFont& raw, char16_t c)
{
    const QList<quint32> g = raw.glyphIndexesForString(QString(QChar(c)));
    return g.isEmpty() ? 0 : g.first();
}

// The drawn character a map's code point stands for, or 0 to leave it.
char16_t drawnFor(char16_t mapped, const QSet<char16_t>& drawn, const QList<FontGlyphs>& fonts)
{
    // A code point that was itself drawn is right as it stands, even if it shares its glyph with
    // another drawn one.
    if (drawn.contains(mapped))
        return 0;
    // A map isn't matched to its own font here: the fonts are tried in order and the first one
    // with a drawn character on the same glyph decides.
    for (const FontGlyphs& f : fonts) {
        const quint32 g = glyphOf(f.raw, mapped);
        if (g == 0)
            continue;
        const auto it = f.drawnByGlyph.constFind(g);
        if (it != f.drawnByGlyph.constEnd())
            return it.value();
    }
    return 0;
}

// Replaces the four hex digits at `at` when they name a code point to mend.
int mendHex(QByteArray& pdf, qsizetype at, const QSet<char16_t>& drawn, const QList<FontGlyphs>& fonts)
{
    bool ok = false;
    const char16_t mapped = char16_t(pdf.mid(at, 4).toUInt(&ok, 16));
    if (!ok)
        return 0;
    const char16_t c = drawnFor(mapped, drawn, fonts);
    if (!c)
        return 0;
    // Padded to four digits, so 0x41 is written as 0041. For a drawn 金 whose glyph is mapped to ⾦,
    // 2FA6 becomes 91D1.
    const QByteArray hex = QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0');
    pdf.replace(at, 4, hex);
    return 1;
}

} // namespace

int mendUnicodeMaps(QByteArray& pdf, const QString& drawnText, const QList<QFont>& fonts)
{
    QSet<char16_t> drawn;
    for (QChar c : drawnText)
        drawn.insert(c.unicode());
    QList<FontGlyphs> glyphs;
    for (const QFont& font : fonts) {
        FontGlyphs f{QRawFont::fromFont(font), {}};
        if (!f.raw.isValid())
            continue;
        // Glyph 0 is left out, or all characters a font lacks would count as sharing one glyph.
        for (char16_t c : std::as_const(drawn))
            if (const quint32 g = glyphOf(f.raw, c))
                f.drawnByGlyph.insert(g, c);
        glyphs.append(f);
    }
    if (glyphs.isEmpty())
        return 0;

    // Entries of a map: "<src> <src> <dst>" (one code), "<a> <b> [<d1> ...]"
    // (one destination each) or "<a> <b> <d>" with a < b, a run that is left
    // alone. bfchar entries are "<src> <dst>".
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]{4})>\\s*<([0-9A-Fa-f]{4})>\\s*(?:<([0-9A-Fa-f]{4})>|\\[([^\\]]*)\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]{4})>\\s*<([0-9A-Fa-f]{4})>"));
    static const QRegularExpression hex4(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    int mended = 0;
    qsizetype from = 0;
    while ((from = pdf.indexOf("begincmap", from)) >= 0) {
        const qsizetype end = pdf.indexOf("endcmap", from);
        if (end < 0)
            break;
        // Latin-1 keeps byte offsets equal to character offsets.
        const QString map = QString::fromLatin1(pdf.mid(from, end - from));
        // map is a copy taken before the edits. Positions found in it still fit pdf, as from + s +
        // the capture's start, only because mendHex never changes the length.
        for (const char* section : {"bfrange", "bfchar"}) {
            const QString begin = QStringLiteral("begin") + QLatin1String(section);
            const QString stop = QStringLiteral("end") + QLatin1String(section);
            qsizetype s = 0;
            while ((s = map.indexOf(begin, s)) >= 0) {
                const qsizetype e = map.indexOf(stop, s);
                if (e < 0)
                    break;
                const bool isRange = qstrcmp(section, "bfrange") == 0;
                auto it = (isRange ? range : single).globalMatch(map.mid(s, e - s));
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    if (!isRange) {
                        // In a bfchar entry the second group is the destination; the first is the
                        // glyph code and must not change.
                        mended += mendHex(pdf, from + s + m.capturedStart(2), drawn, glyphs);
                    } else if (m.capturedStart(3) >= 0) {
                        // capturedStart is -1 for a group that took no part, which tells the two
                        // range forms apart. <0005> <0005> <2FA6> covers one code and is mended.
                        if (m.captured(1).compare(m.captured(2), Qt::CaseInsensitive) == 0)
                            mended += mendHex(pdf, from + s + m.capturedStart(3), drawn, glyphs);
                    } else {
                        // For <0005> <0006> [<2FA6> <2ED4>] each destination in the brackets is
                        // looked up by itself.
                        auto d = hex4.globalMatch(m.captured(4));
                        while (d.hasNext())
                            mended += mendHex(pdf, from + s + m.capturedStart(4) + d.next().capturedStart(1), drawn,
                                              glyphs);
                    }
                }
                s = e;
            }
        }
        from = end;
    }
    return mended;
}

bool mendFile(const QString& fileName, const ReportDocument& document)
{
    QString drawn;
    QList<QFont> fonts;
    for (const ReportPage& page : document.pages)
        for (const ReportItem& item : page.items)
            if (item.kind == ReportItem::Kind::Text) {
                drawn += item.text;
                if (!fonts.contains(item.font))
                    fonts.append(item.font);
            }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf = f.readAll();
    f.close();
    // With nothing replaced the file is not written again, and that counts as success.
    if (mendUnicodeMaps(pdf, drawn, fonts) == 0)
        return true;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(pdf) == pdf.size();
}

} // namespace PdfText
