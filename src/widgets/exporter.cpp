/*
 * Turns a table source into a file in two layers. The upper one finds the fields a grid shows,
 * asks for a path, settles the suffix, runs the writer under a progress display and reports the
 * outcome. The lower one picks the CSV or workbook writer by suffix; both walk the rows in source
 * order, call progress before reading each row, and return an empty text on success or the error
 * text. The source is only read.
 */
#include "widgets/exporter.h"

#include "core/tablesource.h"
#include "widgets/choosers.h"
#include "widgets/dbgrid.h"
#include "widgets/messages.h"
#include "widgets/walkprogress.h"
#include "core/tablesource.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Exporter {

namespace {

// Quotes a cell only when a comma, quote or line break would split it; inner quotes are doubled,
// so a"b becomes "a""b".
QString csvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// A text a spreadsheet would take for a formula ("=1+2", "+86…", "-x",
// "@SUM(…)") keeps its leading apostrophe, which shows it as text.
QString csvText(const QString& text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

// Only these kinds go through csvText in the data rows. A number or date is written as displayed,
// so a leading minus on an amount does not turn it into text.
bool isText(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::LongText; }

QString writeCsv(const TableSource& source, const QList<int>& fields, const QString& path,
                 const std::function<void(int)>& progress)
{
    // QSaveFile collects the output in a temporary file and replaces the target at commit(), so
    // returning before that leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    QStringList line;
    for (int field : fields)
        line << csvCell(csvText(source.fieldName(field)));
    // The three bytes of the UTF-8 byte-order mark, from which Excel recognises the encoding;
    // without them Chinese text may be read in the local code page.
    QByteArray out("\xEF\xBB\xBF");
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (int row = 0; row < source.rowCount(); ++row) {
        if (progress)
            progress(row);
        line.clear();
        for (int field : fields) {
            const FieldKind kind = source.fieldKind(field);
            const QString shown = Values::display(source.valueAt(row, field), kind);
            line << csvCell(isText(kind) ? csvText(shown) : shown);
        }
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    // The whole table is built in memory and written in one go. QSaveFile remembers a failed write
    // and makes commit() fail, so the error is picked up there.
    f.write(out);
    if (!f.commit())
        return f.errorString();
    return {};
}

QString writeXlsx(const TableSource& source, const QList<int>& fields, const QString& path,
                  const std::function<void(int)>& progress)
{
    // libxlsxwriter writes in place: write beside the target, then replace it,
    // so a failure leaves an earlier file as it was.
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    const QByteArray file = QFile::encodeName(temp);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("无法创建文件");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* title = workbook_add_format(book);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "0.00");
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* moment = workbook_add_format(book);
    format_set_num_format(moment, "yyyy-mm-dd hh:mm:ss");

    for (int c = 0; c < fields.size(); ++c) {
        const int field = fields[c];
        worksheet_write_string(sheet, 0, lxw_col_t(c), source.fieldName(field).toUtf8().constData(), title);
        const FieldKind kind = source.fieldKind(field);
        // Widths are in characters: 19 is the exact length of yyyy-mm-dd hh:mm:ss (10 + 1 + 8).
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             kind == FieldKind::DateTime   ? 19
                             : kind == FieldKind::LongText ? 40
                                                           : 12,
                             nullptr);
    }
    for (int row = 0; row < source.rowCount(); ++row) {
        if (progress)
            progress(row);
        // Sheet row 0 holds the titles, so source row 0 goes to sheet row 1.
        const auto r = lxw_row_t(row + 1);
        for (int c = 0; c < fields.size(); ++c) {
            const auto col = lxw_col_t(c);
            const QVariant v = source.valueAt(row, fields[c]);
            // A missing value leaves the cell empty; converting it would put a zero or a made-up
            // text there.
            if (!v.isValid() || v.isNull())
                continue;
            switch (source.fieldKind(fields[c])) {
            case FieldKind::Money: worksheet_write_number(sheet, r, col, Values::asMoney(v).toDouble(), money); break;
            case FieldKind::Integer: worksheet_write_number(sheet, r, col, double(Values::asInt(v)), nullptr); break;
            case FieldKind::DateTime: {
                const QDateTime dt = Values::asDateTime(v);
                if (!dt.isValid())
                    break;
                lxw_datetime x{dt.date().year(), dt.date().month(),  dt.date().day(),
                               dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                // A time of exactly midnight is taken as a plain date: 2024-05-01 00:00:00 shows
                // as 2024-05-01, while 08:30:00 on that day keeps its time. The cell holds a real
                // date either way; only the format differs.
                worksheet_write_datetime(sheet, r, col, &x, dt.time() == QTime(0, 0) ? day : moment);
                break;
            }
            default:
                // Written as a string cell, so a text such as =1+2 is not taken for a formula and
                // needs no apostrophe, unlike in the CSV.
                worksheet_write_string(sheet, r, col,
                                       Values::display(v, source.fieldKind(fields[c])).toUtf8().constData(), nullptr);
            }
        }
    }
    // libxlsxwriter assembles the file here and frees the workbook with its sheet and formats,
    // even on failure. None of those pointers may be used afterwards, and a full disk or bad path
    // shows up in rc.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temp);
        return QString::fromUtf8(lxw_strerror(rc));
    }
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return QStringLiteral("无法写入文件");
    }
    return {};
}

} // namespace

QString write(const TableSource& source, const QList<int>& fields, const QString& path,
              const std::function<void(int)>& progress)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return writeCsv(source, fields, path, progress);
    return writeXlsx(source, fields, path, progress);
}

QList<int> shownFields(const DBGrid* grid)
{
    QList<int> out;
    const TableSource* s = grid->source();
    if (!s)
        return out;
    // A field's index is also its column index in the grid, so the result follows field order.
    for (int f = 0; f < s->fieldCount(); ++f)
        if (!grid->isColumnHidden(f))
            out.append(f);
    return out;
}

QString pathForType(const QString& path, const QString& chosenFilter)
{
    // Only the two known types count as a suffix: "list.2024" has the suffix 2024 and still
    // becomes "list.2024.xlsx".
    const QString suffix = QFileInfo(path).suffix();
    // A name typed with a type of its own keeps it.
    for (const char* own : {"xlsx", "csv"})
        if (suffix.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return path;
    // Looks for the pattern inside the filter's text, so the CSV entry offered in the save dialog
    // must keep "*.csv" in it. An empty filter gives .xlsx.
    const bool csv = chosenFilter.contains(QStringLiteral("*.csv"), Qt::CaseInsensitive);
    return path + (csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
}

void exportSource(QWidget* parent, const TableSource& source, const QList<int>& fields, const QString& suggestedName)
{
    QString chosenFilter;
    QString path = Choosers::saveFile(parent, QStringLiteral("导出"),
                                      QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"),
                                      suggestedName + QStringLiteral(".xlsx"), &chosenFilter);
    if (path.isEmpty())
        return;
    path = pathForType(path, chosenFilter);
    QString error;
    {
        // The inner block destroys the progress object before the result message is shown.
        WalkProgress progress(parent, QStringLiteral("正在导出数据……"), source.rowCount());
        error = write(source, fields, path, [&](int row) { progress.step(row); });
    }
    if (error.isEmpty())
        Messages::warning(QStringLiteral("数据已导出到文件：") + path);
    else
        Messages::error(QStringLiteral("无法导出文件：") + path + QStringLiteral("\n") + error);
}

void exportGrid(QWidget* parent, const DBGrid* grid, const QString& suggestedName)
{
    // A null grid is accepted as well and does nothing.
    if (const TableSource* s = grid ? grid->source() : nullptr)
        exportSource(parent, *s, shownFields(grid), suggestedName);
}

} // namespace Exporter
