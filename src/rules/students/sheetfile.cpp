/*
 * Reads a CSV text or the first worksheet of an .xlsx workbook into rows of cell texts. read()
 * chooses by file suffix: readCsv() decodes the bytes and splits them in a single pass, while
 * readXlsx() opens the zip, finds the sheet, loads the shared strings and date styles, and then
 * walks the cells, which refer to both by index. Failures are reported in the sheet's problem
 * text, and rows read before a fault in the content are kept beside it. Both readers drop empty
 * rows at the end only.
 */
#include "rules/students/sheetfile.h"

#include <unicode/unistr.h>
#include <unzip.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace SheetFile {

namespace {

// ---- CSV --------------------------------------------------------------------

QString decode(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // The whole text is tried as UTF-8 first, and one invalid byte sends all of it to GB18030. The
    // order matters, because GB18030 would accept much UTF-8 text and turn it into wrong
    // characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(b);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: what a Chinese Windows program writes. GB18030 reads GBK too.
    const icu::UnicodeString u(b.constData(), int32_t(b.size()), "GB18030");
    // ICU and Qt both hold UTF-16, so the buffer can be read as QChar; the QString copies it
    // before u goes away.
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// A text the export guarded against being run as a formula ("'=1+2") reads
// as it was.
QString unguarded(const QString& cell)
{
    // Only an apostrophe before one of these four signs is taken off: "'-5" reads as "-5", while
    // "'abc" and a lone "'" stay as they are.
    if (cell.size() > 1 && cell.front() == QLatin1Char('\'') && QStringLiteral("=+-@").contains(cell.at(1)))
        return cell.mid(1);
    return cell;
}

// Empty rows between filled ones stay, so a row's place in the list still matches its place in the
// file. A row with no cells, or with blanks only, counts as empty.
void dropTrailingEmptyRows(QList<QStringList>& rows)
{
    const auto empty = [](const QStringList& row) {
        for (const QString& c : row)
            if (!c.trimmed().isEmpty())
                return false;
        return true;
    };
    while (!rows.isEmpty() && empty(rows.back()))
        rows.removeLast();
}

// ---- workbook ---------------------------------------------------------------

class Zip {
public:
    // Owns the minizip handle from here to the destructor. A file that is not a zip leaves it
    // null, so isOpen() has to be asked before member().
    explicit Zip(const QString& path)
        : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same handle a second time.
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // The member's bytes; nullopt when it is missing or does not inflate.
    std::optional<QByteArray> member(const QString& name)
    {
        // 2: names compare without regard to case.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return std::nullopt;
        QByteArray out;
        char buf[1 << 16];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0)
            out.append(buf, n);
        // Closing checks the member's CRC.
        const int closed = unzCloseCurrentFile(m_zip);
        // The loop ends on 0 at the member's end or on a negative code for a failed read. The
        // member is closed before either is judged, so the next call can open another one.
        if (n < 0 || closed != UNZ_OK)
            return std::nullopt;
        return out;
    }

private:
    unzFile m_zip;
};

// The text of an element (shared string or inline string): its <t> pieces,
// phonetic runs left out. The reader is on the element's start.
QString textOf(QXmlStreamReader& x)
{
    QString out;
    // Copied, because the view that name() returns does not outlive the next readNext().
    const QString endName = x.name().toString();
    // While this is above 0 the reader is inside a phonetic run and its <t> is skipped. Two rich
    // text runs holding 王 and 明 come out joined as 王明.
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == endName)
                break;
        }
    }
    return out;
}

// An empty <si> still adds an entry, since cells name their string by its position in this list.
QStringList sharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            out.append(textOf(x));
    }
    return out;
}

// Quoted text, escaped characters and bracketed parts are taken out before the letters are looked
// at. "[Red]0.00" leaves "0.00" and is no date, though "Red" has a d; "yyyy-mm-dd" is one by its
// y.
bool isDateFormatCode(QString code)
{
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('['))
            ++bracket;
        else if (c == QLatin1Char(']'))
            --bracket;
        else if (bracket == 0)
            plain.append(c.toLower());
    }
    for (const QChar c : plain)
        if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    return false;
}

bool isBuiltInDate(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 58); }

// For each cell style (the s of a cell), whether it shows a date.
QList<bool> dateStyles(const QByteArray& xml)
{
    QHash<int, QString> codes;
    QList<bool> out;
    QXmlStreamReader x(xml);
    // Only the <xf> entries inside cellXfs count. cellStyleXfs holds <xf> elements too, and
    // including them would shift the index that a cell's s refers to.
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                             x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                // A format code defined in the workbook decides over the built-in ids. The codes
                // are complete by now, because numFmts comes before cellXfs in a stylesheet.
                out.append(codes.contains(id) ? isDateFormatCode(codes.value(id)) : isBuiltInDate(id));
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// Where the first worksheet lies in the zip.
QString firstSheetPath(Zip& zip)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const auto book = zip.member(QStringLiteral("xl/workbook.xml"));
    const auto rels = zip.member(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!book || !rels)
        return fallback;
    // The first <sheet> in the workbook's order is wanted, whatever its member is called. Its
    // prefixed id attribute (r:id) leads to the relationship that holds the path.
    QString id;
    QXmlStreamReader b(*book);
    while (!b.atEnd() && id.isEmpty()) {
        b.readNext();
        if (b.isStartElement() && b.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute& a : b.attributes())
                if (a.name() == QLatin1String("id") && !a.prefix().isEmpty())
                    id = a.value().toString();
    }
    QXmlStreamReader r(*rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")
            && r.attributes().value(QLatin1String("Id")) == id) {
            const QString target = r.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the zip's root, another from xl/:
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// "C12" -> 2 (columns from 0); -1 without letters.
int columnOf(QStringView ref)
{
    int col = 0;
    qsizetype i = 0;
    // Letters count as digits from 1 to 26, with no zero: "AB7" gives 1, then 1 * 26 + 2 = 28, and
    // so column 27 counted from 0.
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : col - 1;
}

QString numberText(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v;
    // Whole numbers are written out in full, so a phone number stored as 1.3800138E10 reads
    // 13800138000. The bound keeps the cast to qint64 in range.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Fifteen digits hide the binary remainder: a stored 0.30000000000000004 reads 0.3.
    return QString::number(d, 'g', 15);
}

} // namespace

QString serialDateText(double serial)
{
    const qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    // Day 0 is 1899-12-30, which makes serials from 61 on agree with Excel, whose calendar counts
    // a 29 February 1900. 45292.5 gives 2024-01-01 and 43200 seconds, so "2024-01-01 12:00:00".
    QDate date = QDate(1899, 12, 30).addDays(days);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds. QTime would wrap
    // that to 00:00:00 and leave the date a day short.
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds = 0;
    }
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
}

Sheet readCsv(const QByteArray& bytes)
{
    const QString t = decode(bytes);
    Sheet sheet;
    QStringList row;
    QString cell;
    // any tells whether something has been read since the last line break. A file ending in a line
    // break therefore adds no extra row, while "a," at the end still gives two cells.
    bool quoted = false, any = false;
    const auto endCell = [&] {
        row.append(unguarded(cell));
        cell.clear();
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one. The cell """a""" opens, takes a
                // quote, the a and another quote, then closes, and reads "a" with its quotes.
                if (i + 1 < t.size() && t[i + 1] == QLatin1Char('"')) {
                    cell.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell.append(c);
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            // A quote opens a quoted cell only at the cell's start; in ab"c it is an ordinary
            // character. Commas and line breaks inside quotes belong to the cell.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR and LF together end one row; without the skip the LF would add an empty one after
            // it.
            if (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
                ++i;
            endCell();
            sheet.rows.append(row);
            row.clear();
            any = false;
        } else {
            cell.append(c);
        }
    }
    // The rows are still returned, with everything after the open quote in the last cell.
    if (quoted)
        sheet.problem = QStringLiteral("文件的引号没有结束");
    if (any) {
        endCell();
        sheet.rows.append(row);
    }
    dropTrailingEmptyRows(sheet.rows);
    return sheet;
}

Sheet readXlsx(const QString& path)
{
    Sheet sheet;
    Zip zip(path);
    if (!zip.isOpen()) {
        sheet.problem = QStringLiteral("不是 Excel 工作簿（.xlsx）文件");
        return sheet;
    }
    const QString sheetPath = firstSheetPath(zip);
    const auto xml = zip.member(sheetPath);
    if (!xml) {
        sheet.problem = QStringLiteral("工作簿中没有可读的工作表");
        return sheet;
    }
    // Both members may be missing: a workbook without shared strings or styles is read with empty
    // lists, and a lookup past the end of the strings gives an empty text.
    const QStringList strings = sharedStrings(zip.member(QStringLiteral("xl/sharedStrings.xml")).value_or(QByteArray()));
    const QList<bool> dates = dateStyles(zip.member(QStringLiteral("xl/styles.xml")).value_or(QByteArray()));

    QXmlStreamReader x(*xml);
    QStringList* row = nullptr;
    int nextCol = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // Row numbers count from 1 and may skip empty rows or be absent. After row 2, a row
            // marked 5 fills places 2 and 3 with empty rows and lands at 4; an unmarked row goes
            // next.
            const int at = r > 0 ? r - 1 : int(sheet.rows.size());
            while (sheet.rows.size() <= at)
                sheet.rows.append(QStringList());
            // Taken again for each row after the list has grown, since appending can move the rows
            // and leave an older pointer dangling.
            row = &sheet.rows[at];
            nextCol = 0;
        } else if (x.name() == QLatin1String("c") && row) {
            const QXmlStreamAttributes a = x.attributes();
            const int ref = columnOf(a.value(QLatin1String("r")));
            // A cell without a reference follows the one before it: after D5, in column 3, it goes
            // to column 4.
            const int col = ref >= 0 ? ref : nextCol;
            nextCol = col + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            if (type == QLatin1String("inlineStr")) {
                // Reads on to the cell's own end tag, so the outer loop goes on with the next
                // cell.
                value = textOf(x);
            } else {
                // Of a formula cell only the stored result in <v> is kept; the formula itself is
                // passed over.
                QString v;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("v"))
                        v = x.readElementText();
                    else if (x.isStartElement() && x.name() == QLatin1String("is"))
                        v = textOf(x);
                    else if (x.isEndElement() && x.name() == QLatin1String("c"))
                        break;
                }
                // The type decides before the style does. An ISO date is cut to its first ten
                // characters, "2024-05-01T00:00:00" to "2024-05-01". A date style applies only to
                // a cell with a value, as an empty one would otherwise read as day 0, 1899-12-30.
                if (type == QLatin1String("s"))
                    value = strings.value(v.toInt());
                else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("b"))
                    value = v;
                else if (type == QLatin1String("d"))
                    value = v.left(10);
                else if (!v.isEmpty() && style >= 0 && style < dates.size() && dates[style])
                    value = serialDateText(v.toDouble());
                else
                    value = numberText(v);
            }
            // Cells left out of the XML are filled with empty texts, so a column keeps its index
            // in each row; rows can still differ in length.
            while (row->size() <= col)
                row->append(QString());
            (*row)[col] = value;
        }
    }
    // A broken sheet keeps the rows read up to the fault, so a caller has to look at problem even
    // when there are rows.
    if (x.hasError())
        sheet.problem = QStringLiteral("工作表内容有误：%1").arg(x.errorString());
    dropTrailingEmptyRows(sheet.rows);
    return sheet;
}

// Any suffix but csv and txt is tried as a workbook; an old .xls is no zip and comes back with
// readXlsx()'s problem text.
Sheet read(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            Sheet s;
            s.problem = f.errorString();
            return s;
        }
        return readCsv(f.readAll());
    }
    return readXlsx(path);
}

} // namespace SheetFile
