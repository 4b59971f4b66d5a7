#include "support/readers.h"

#include "widgets/chartview.h"
#include "widgets/dbgrid.h"

#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace harness {

QString cell(const DBGrid* grid, int row, int col, int role)
{
    return grid->model()->index(row, col).data(role).toString();
}

QStringList column(const DBGrid* grid, int col, int role)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << cell(grid, r, col, role);
    return out;
}

QStringList cutCells(const DBGrid* grid, int row)
{
    // The item delegate keeps the focus frame's margin and one pixel clear on
    // either side of the text, and the grid line takes one pixel of the cell.
    const int padding = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1)
                        + (grid->showGrid() ? 1 : 0);
    const QFontMetricsF metrics(grid->font());
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString text = cell(grid, row, c);
        const double needs = metrics.horizontalAdvance(text) + padding;
        if (needs > grid->columnWidth(c))
            out << u"%1: %2 (needs %3 px of %4)"_s.arg(grid->model()->headerData(c, Qt::Horizontal).toString(), text)
                       .arg(needs)
                       .arg(grid->columnWidth(c));
    }
    return out;
}

bool fitsItsBox(const ReportItem& item)
{
    // Measured in hundredths of a millimetre, as the pages are laid out.
    QFont f(item.font);
    f.setPixelSize(qMax(1, qRound(item.font.pointSizeF() * 25.4 / 72.0 * 100)));
    f.setHintingPreference(QFont::PreferNoHinting);
    const QRectF box(item.rect.topLeft() * 100, item.rect.size() * 100);
    const int flags = int(item.alignment) | (item.wordWrap ? int(Qt::TextWordWrap) : 0);
    const QRectF needs = QFontMetricsF(f).boundingRect(box, flags, item.text);
    return needs.width() <= box.width() + 0.5 && needs.height() <= box.height() + 0.5;
}

QString longAddress()
{
    return u"内蒙古自治区呼和浩特市赛罕区大学东街与昭乌达路交叉口东南角金桥开发区锦绣花园小区东区十二号楼三单元1502室东门物业楼上"_s;
}

QStringList chartPoints(const ChartView* chart)
{
    QStringList out;
    for (const ChartView::Point& p : chart->points())
        out << p.label + u"="_s + QString::number(p.value);
    return out;
}

QStringList printed(const ReportDocument& doc, const QString& element)
{
    QStringList out;
    for (const ReportPage& p : doc.pages)
        for (const ReportItem* it : p.named(element))
            out << it->text;
    return out;
}

bool pdfToTextInstalled() { return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(); }

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, file, u"-"_s});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

CapturedPreview::CapturedPreview()
    : m_previous(Report::previewHandler())
{
    Report::setPreviewHandler([this](Report& r, const ReportDocument& d) {
        document = d;
        documents.push_back(d);
        reports.append(&r);
        ++calls;
        if (onPreview)
            onPreview(d);
    });
}

CapturedPreview::~CapturedPreview() { Report::setPreviewHandler(m_previous); }

} // namespace harness
