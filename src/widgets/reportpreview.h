#pragma once
// The page view of a print preview: one page of a rendered report on a green
// ground, paged and zoomed by percent (100 % is the page's real size on the
// screen).
#include "core/report.h"

#include <QScrollArea>

class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);

    void setDocument(const ReportDocument& document);
    const ReportDocument& document() const { return m_doc; }

    int pageNumber() const { return m_page; } // 1-based
    int pageCount() const { return m_doc.pageCount(); }
    int zoom() const { return m_zoom; } // percent

    // A page outside 1..pageCount and a zoom outside 2..2000 % are ignored.
    void setPageNumber(int page);
    void setZoom(int percent);
    void zoomToFitHeight();
    void zoomToFitWidth();
    void zoomToActualSize() { setZoom(100); }

    // The page at the current zoom, in pixels, and the ground around it.
    QSize pageSizePixels() const { return pageSizePixels(m_zoom); }
    QSize pageSizePixels(int percent) const;
    static constexpr int kGround = 10;

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

private:
    void relayout();

    ReportDocument m_doc;
    int m_page = 1;
    int m_zoom = 100;
    QWidget* m_canvas;
};
