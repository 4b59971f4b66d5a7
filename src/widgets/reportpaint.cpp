// Painting, printing and PDF output of a rendered report document.
#include "core/report.h"

#include "widgets/pdftext.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

namespace {

using ReportLayout::kUnitsPerMm;
using ReportLayout::units;

// Completes the units overloads for the end points of a line, from millimetres to layout units.
QPointF units(const QPointF& mm) { return mm * kUnitsPerMm; }

} // namespace

// The index counts from 0. An index without a page or a scale that isn't positive paints nothing,
// and the painter's state is put back at the end.
void ReportDocument::paintPage(QPainter& painter, int index, double pixelsPerMm) const
{
    if (index < 0 || index >= pageCount() || pixelsPerMm <= 0)
        return;
    painter.save();
    // After this the items are drawn in layout units, and one millimetre covers pixelsPerMm device
    // pixels whatever the target is.
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    // Rules are a whole number of device pixels, at least one, so they stay
    // visible when small and keep one thickness everywhere on the page.
    auto pen = [&](double widthMm) {
        // At 96 dpi (3.78 pixels per mm) a 0.1 mm rule rounds to 0 and is raised to 1 pixel; at
        // 1200 dpi (47.24) it is 5 pixels.
        QPen p(Qt::black, qMax(1.0, std::round(widthMm * pixelsPerMm)), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        // A cosmetic pen ignores the painter's scale; without this the width, already in device
        // pixels, would be scaled a second time.
        p.setCosmetic(true);
        return p;
    };

    for (const ReportItem& it : pages[size_t(index)].items) {
        switch (it.kind) {
        case ReportItem::Kind::Text: {
            if (it.text.isEmpty())
                break;
            const QRectF r = units(it.rect);
            // The inner save and restore keep this item's clip from cutting off the items after
            // it.
            painter.save();
            // Intersecting keeps any clip the caller has set, while text too long for its
            // rectangle is cut at the edge.
            painter.setClipRect(r, Qt::IntersectClip);
            painter.setFont(ReportLayout::unitFont(it.font));
            painter.setPen(Qt::black);
            painter.drawText(r, ReportLayout::textFlags(it), it.text);
            painter.restore();
            break;
        }
        case ReportItem::Kind::Box: {
            const QRectF r = units(it.rect);
            painter.setPen(pen(it.penWidth));
            // The sides are drawn one by one because a box may have only some of them; the pen's
            // square caps fill the corners where two meet.
            if (it.sides & FrameSide::Top)
                painter.drawLine(r.topLeft(), r.topRight());
            if (it.sides & FrameSide::Bottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
            if (it.sides & FrameSide::Left)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (it.sides & FrameSide::Right)
                painter.drawLine(r.topRight(), r.bottomRight());
            break;
        }
        case ReportItem::Kind::Line:
            painter.setPen(pen(it.penWidth));
            painter.drawLine(units(it.line.p1()), units(it.line.p2()));
            break;
        }
    }
    painter.restore();
}

QImage ReportDocument::toImage(int index, double dpi) const
{
    const QSizeF mm = pageSizeMm();
    const double perMm = dpi / 25.4;
    // A4 at 96 dpi gives 794 x 1123 pixels. At least one pixel each way keeps the image from being
    // null.
    QImage image(qMax(1, qRound(mm.width() * perMm)), qMax(1, qRound(mm.height() * perMm)), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined contents, so it is filled first; an index without a page gives a
    // blank white image.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, index, perMm);
    return image;
}

bool ReportDocument::print(QPrinter& printer, const PrinterSettings& settings) const
{
    // These are page numbers counted from 1, hence the page - 1 below. An empty selection returns
    // false before the printer is touched.
    const QList<int> selected = pagesToPrint(settings);
    if (selected.isEmpty())
        return false;
    printer.setDocName(title);
    // Full page and zero margins put the origin at the corner of the paper, from which the items'
    // millimetres are measured.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(pageSize, settings.orientation, QMarginsF(0, 0, 0, 0)));
    // The selection is already made above, so the printer gets no range of its own.
    printer.setPrintRange(QPrinter::AllPages);
    // Where the printer can't make copies itself (a PDF file), they are painted.
    int passes = 1;
    if (printer.supportsMultipleCopies())
        printer.setCopyCount(qMax(1, settings.copies));
    else
        passes = qMax(1, settings.copies);

    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double perMm = printer.resolution() / 25.4;
    bool first = true;
    // Painted copies come out collated: pages 1 and 2 in two copies run 1, 2, 1, 2.
    for (int pass = 0; pass < passes; ++pass)
        for (int page : selected) {
            // begin has already opened the first page, so a new one is started only before the
            // later ones.
            if (!first)
                printer.newPage();
            first = false;
            paintPage(p, page - 1, perMm);
        }
    if (!p.end())
        return false;
    // A file printed to is a PDF whose text should read back as drawn.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return PdfText::mendFile(printer.outputFileName(), *this);
    return true;
}

bool ReportDocument::writePdf(const QString& fileName) const
{
    QPdfWriter writer(fileName);
    writer.setTitle(title);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&writer))
        return false;
    const double perMm = writer.resolution() / 25.4;
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(p, i, perMm);
    }
    // end completes the PDF, and mendFile must read the completed file; the && keeps that order
    // and skips mending if painting failed.
    return p.end() && PdfText::mendFile(fileName, *this);
}

bool Report::print() { return print(render()); }

bool Report::print(const ReportDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    // An output file wins over a printer name; with neither set, QPrinter keeps the system's
    // default printer.
    if (!m_printer.outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_printer.outputFileName);
    } else if (!m_printer.printerName.isEmpty()) {
        printer.setPrinterName(m_printer.printerName);
    }
    return document.print(printer, m_printer);
}
