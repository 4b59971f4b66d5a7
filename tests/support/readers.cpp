#include "support/readers.h"

#include "widgets/chartview.h"
#include "widgets/dbgrid.h"

#include <QProcess>
#include <QStandardPaths>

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
