/*
 * Finds a member of a zip file through its central directory, unpacks it in memory, and reads
 * worksheet cells from the XML inside. xlsxCells() calls zipMember() twice, first for the shared
 * strings and then for the sheet, whose cells refer to those strings by index. Failures come back
 * as empty results, not as errors.
 */
#include "support/zipread.h"

#include <QFile>
#include <QXmlStreamReader>
#include <zlib.h>

namespace harness {

namespace {
// Reads a little-endian number of up to four bytes: 50 4B 05 06 gives 0x06054b50. The caller keeps
// the range inside the array.
quint32 le(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

QByteArray inflateRaw(const QByteArray& in, quint32 size)
{
    QByteArray out(qsizetype(size), '\0');
    z_stream z{};
    // Negative window bits mean a raw deflate stream, which is how a zip stores it, without the
    // zlib header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // One call must unpack everything into a buffer of the size the directory gives; a stream that
    // does not end there yields an empty result.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Column letters of a cell reference ("AB12") as a 0-based index.
int columnOf(const QString& ref)
{
    int c = 0;
    for (const QChar ch : ref) {
        if (!ch.isLetter())
            break;
        // For "AB12", A gives 1, then B gives 1 * 26 + 2 = 28, and the result is 27. Without
        // letters it is -1.
        c = c * 26 + (ch.unicode() - u'A' + 1);
    }
    return c - 1;
}
} // namespace

QByteArray zipMember(const QString& zipPath, const QString& member)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    // The end-of-central-directory record is within the last 64 KiB + 22 bytes.
    qsizetype end = -1;
    // Searches backwards from the last place the 22-byte record fits; 65557 is 22 plus the longest
    // comment, 65535. A file under 22 bytes skips the loop.
    for (qsizetype i = z.size() - 22; i >= 0 && i >= z.size() - 65557; --i)
        if (le(z, i, 4) == 0x06054b50) {
            end = i;
            break;
        }
    if (end < 0)
        return {};
    const quint32 entries = le(z, end + 10, 2);
    qsizetype at = le(z, end + 16, 4);
    for (quint32 e = 0; e < entries && at + 46 <= z.size(); ++e) {
        if (le(z, at, 4) != 0x02014b50)
            return {};
        const quint32 method = le(z, at + 10, 2);
        const quint32 packed = le(z, at + 20, 4);
        const quint32 size = le(z, at + 24, 4);
        const quint32 nameLen = le(z, at + 28, 2);
        const quint32 extraLen = le(z, at + 30, 2);
        const quint32 commentLen = le(z, at + 32, 2);
        const quint32 local = le(z, at + 42, 4);
        const QString name = QString::fromUtf8(z.mid(at + 46, nameLen));
        if (name == member) {
            // The local header has its own name and extra lengths, and the extra field may differ
            // from the directory's, so the data's start is worked out from the local ones.
            const qsizetype data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
            const QByteArray raw = z.mid(data, packed);
            return method == 0 ? raw : method == 8 ? inflateRaw(raw, size) : QByteArray();
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    return {};
}

QList<QStringList> xlsxCells(const QString& path)
{
    QStringList shared;
    {
        QXmlStreamReader x(zipMember(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inItem) {
                // An item may be split into several formatted runs, each with its own text; they
                // are joined into one string.
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inItem = false;
            }
        }
    }
    QList<QStringList> rows;
    QXmlStreamReader x(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    int col = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // Row numbers start at 1 and empty rows may be left out of the sheet: row 3 straight
            // after row 1 first adds an empty row 2.
            while (rows.size() < r)
                rows.append(QStringList());
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            type = x.attributes().value(QLatin1String("t")).toString();
            col = columnOf(x.attributes().value(QLatin1String("r")).toString());
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            const QString v = x.readElementText();
            QStringList& row = rows.last();
            while (row.size() <= col)
                row.append(QString());
            // Type "s" means the value is an index into the shared strings; an index out of range
            // gives an empty text.
            row[col] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        }
    }
    return rows;
}

} // namespace harness
