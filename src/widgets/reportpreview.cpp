/*
 * Shows one page of a report on a green ground inside a scroll area. The preview holds the
 * document, page number and zoom, and its canvas reads them back at each paint. Changes of
 * document or zoom go through relayout, which sizes the canvas to the page plus its margin; a page
 * change only scrolls to the top and repaints. The signals go out after the new state is in place.
 */
#include "widgets/reportpreview.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace {

const QColor kGroundColour(0, 128, 0);

class PageCanvas : public QWidget {
public:
    explicit PageCanvas(ReportPreview* preview)
        : QWidget(preview),
          m_preview(preview)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kGroundColour);
        const QSize page = m_preview->pageSizePixels();
        const QRect paper(ReportPreview::kGround, ReportPreview::kGround, page.width(), page.height());
        p.fillRect(paper.translated(3, 3), QColor(0, 64, 0));
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(paper.topLeft());
        // Taken from the rounded pixel width rather than from the zoom, so the painted page spans
        // exactly the white paper.
        const double perMm = page.width() / m_preview->document().pageSizeMm().width();
        m_preview->document().paintPage(p, m_preview->pageNumber() - 1, perMm);
    }

private:
    ReportPreview* m_preview;
};

} // namespace

ReportPreview::ReportPreview(QWidget* parent)
    : QScrollArea(parent),
      m_canvas(new PageCanvas(this))
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kGroundColour);
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // relayout sets the canvas size itself; a resizable widget would be stretched to the viewport
    // instead.
    setWidgetResizable(false);
    setWidget(m_canvas);
    relayout();
}

// Keeps its own copy and the current zoom, and reports page 1 even if that was the page before.
void ReportPreview::setDocument(const ReportDocument& document)
{
    m_doc = document;
    m_page = 1;
    relayout();
    emit pageChanged(m_page);
}

// At 96 dpi an A4 page is 794 x 1123 at 100 percent and 397 x 561 at 50. The minimum of 1 also
// keeps the divisions in the zoom fits from dividing by zero.
QSize ReportPreview::pageSizePixels(int percent) const
{
    const QSizeF mm = m_doc.pageSizeMm();
    const double f = percent / 100.0 / 25.4;
    return QSize(qMax(1, int(std::lround(mm.width() * logicalDpiX() * f))),
                 qMax(1, int(std::lround(mm.height() * logicalDpiY() * f))));
}

void ReportPreview::setPageNumber(int page)
{
    if (page < 1 || page > pageCount())
        return;
    m_page = page;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_canvas->update();
    emit pageChanged(m_page);
}

void ReportPreview::setZoom(int percent)
{
    // A zoom outside 2 to 2000 is ignored without a signal; the fits below clamp to the same
    // limits, so theirs is accepted.
    if (percent < 2 || percent > 2000)
        return;
    m_zoom = percent;
    relayout();
    emit zoomChanged(m_zoom);
}

void ReportPreview::zoomToFitHeight()
{
    const QSize avail = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    auto fit = [&](int height) {
        // A first estimate, rounded down: 700 free pixels for a page of 1123 give 62 percent,
        // which is 696 high. The loop steps down if rounding still leaves the page too tall.
        int z = int((height - 2 * kGround) * 100.0 / pageSizePixels(100).height());
        while (z > 2 && pageSizePixels(z).height() + 2 * kGround > height)
            --z;
        return qBound(2, z, 2000);
    };
    int z = fit(avail.height());
    // Wider than the window: the horizontal scroll bar takes some height.
    if (pageSizePixels(z).width() + 2 * kGround > avail.width())
        z = fit(avail.height() - bar);
    setZoom(z);
}

void ReportPreview::zoomToFitWidth()
{
    const QSize avail = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    auto fit = [&](int width) {
        int z = int((width - 2 * kGround) * 100.0 / pageSizePixels(100).width());
        while (z > 2 && pageSizePixels(z).width() + 2 * kGround > width)
            --z;
        return qBound(2, z, 2000);
    };
    int z = fit(avail.width());
    // The mirror case: a page too tall brings the vertical scroll bar, which takes some width.
    if (pageSizePixels(z).height() + 2 * kGround > avail.height())
        z = fit(avail.width() - bar);
    setZoom(z);
}

void ReportPreview::relayout()
{
    const QSize page = pageSizePixels();
    m_canvas->resize(page.width() + 2 * kGround, page.height() + 2 * kGround);
    // Needed even though resize may repaint: a new document can have the same page size, and then
    // resize does nothing.
    m_canvas->update();
}
