/*
 * Turns a report definition into pages of positioned items. A report owns its bands and a band
 * owns its elements; rendering hands the report to a pager, which walks the rows once, places
 * bands downwards, breaks pages and keeps running sums as it goes. Page numbers are filled in
 * after the walk, when the page count is known. The layout helpers measure text in a grid of 1/100
 * mm, independent of any device. The preview and progress handlers are shared by all reports in
 * the process.
 */
#include "core/report.h"

#include <QFontMetricsF>

// ---------------------------------------------------------------------------
// Text layout

namespace ReportLayout {

// One pixel of the result stands for one grid unit: 12 pt is 4.233 mm, so the size becomes 423. A
// font set in pixels reports a point size of -1 and is first converted at 96 pixels to the inch.
// The lower bound of 1 matters because Qt rejects a pixel size of zero.
QFont unitFont(const QFont& f)
{
    QFont out(f);
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    out.setPixelSize(qMax(1, qRound(points * 25.4 / 72.0 * kUnitsPerMm)));
    // Hinting would round glyph widths differently at each size and so could move line breaks
    // between devices.
    out.setHintingPreference(QFont::PreferNoHinting);
    return out;
}

QRectF units(const QRectF& mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

int textFlags(const ReportItem& item) { return int(item.alignment) | (item.wordWrap ? int(Qt::TextWordWrap) : 0); }

// Measures the wrapped text in the item's box and steps the size down until it fits. Width is
// tested as well as height, because wrapping at words leaves a single overlong word sticking out
// sideways. Items without wrapping or text keep their font unchanged.
QFont fittingFont(const ReportItem& item)
{
    QFont f = item.font;
    if (!item.wordWrap || item.text.isEmpty())
        return f;
    const QRectF box = units(item.rect);
    const int flags = textFlags(item);
    double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    constexpr double kSmallest = 1;
    for (;;) {
        const QRectF needs = QFontMetricsF(unitFont(f)).boundingRect(box, flags, item.text);
        if ((needs.width() <= box.width() && needs.height() <= box.height()) || points <= kSmallest)
            return f;
        // Clamping makes the loop end: 1.2 goes to 1, and the next test then returns even if the
        // text is still too large.
        points = qMax(kSmallest, points - 0.5);
        f.setPointSizeF(points);
    }
}

} // namespace ReportLayout

// ---------------------------------------------------------------------------
// Document pages

QStringList ReportPage::texts() const
{
    QStringList out;
    for (const ReportItem& it : items)
        if (it.kind == ReportItem::Kind::Text)
            out.append(it.text);
    return out;
}

// The pointers lead into `items`, so they hold only until that vector is changed or destroyed.
std::vector<const ReportItem*> ReportPage::named(const QString& name) const
{
    std::vector<const ReportItem*> out;
    for (const ReportItem& it : items)
        if (it.kind == ReportItem::Kind::Text && it.name == name)
            out.push_back(&it);
    return out;
}

// Unlike named(), this also matches boxes and lines. The first item placed wins, so a detail
// element yields its first row on the page.
const ReportItem* ReportPage::find(const QString& name) const
{
    for (const ReportItem& it : items)
        if (it.name == name)
            return &it;
    return nullptr;
}

QSizeF ReportDocument::pageSizeMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

// With 5 pages, 3 to 9 gives 3, 4, 5; a first page alone runs to the end, and a last page alone
// starts at 1. A range past the end, such as 7 to 0, gives an empty list.
QList<int> ReportDocument::pagesToPrint(const PrinterSettings& settings) const
{
    int first = 1;
    int last = pageCount();
    if (settings.firstPage != 0 || settings.lastPage != 0) {
        first = qMax(1, settings.firstPage);
        if (settings.lastPage != 0)
            last = qMin(last, settings.lastPage);
    }
    QList<int> out;
    for (int p = first; p <= last; ++p)
        out.append(p);
    return out;
}

// ---------------------------------------------------------------------------
// Elements and bands

ReportElement::ReportElement(Kind kind, const QString& name, const QRectF& geometry)
    : m_kind(kind),
      m_name(name),
      m_geometry(geometry)
{
}

template <class T>
T* ReportBand::add(std::unique_ptr<T> e)
{
    // Taken before the move, which leaves `e` null. The pointer stays valid while the band lives,
    // since a growing vector moves the owners and not the elements.
    T* raw = e.get();
    m_elements.push_back(std::move(e));
    return raw;
}

ReportLabel* ReportBand::addLabel(const QString& name, const QRectF& mm, const QString& text, Qt::Alignment alignment)
{
    auto* l = add(std::make_unique<ReportLabel>(name, mm, text));
    l->setAlignment(alignment);
    return l;
}

ReportField* ReportBand::addField(const QString& name, const QRectF& mm, const QString& fieldName, Qt::Alignment alignment)
{
    auto* f = add(std::make_unique<ReportField>(name, mm, fieldName));
    f->setAlignment(alignment);
    return f;
}

ReportSum* ReportBand::addSum(const QString& name, const QRectF& mm, const QString& fieldName, Qt::Alignment alignment)
{
    auto* s = add(std::make_unique<ReportSum>(name, mm, fieldName));
    s->setAlignment(alignment);
    return s;
}

ReportPageNumber* ReportBand::addPageNumber(const QString& name, const QRectF& mm, const QString& format,
                                            Qt::Alignment alignment)
{
    auto* p = add(std::make_unique<ReportPageNumber>(name, mm, format));
    p->setAlignment(alignment);
    return p;
}

ReportBox* ReportBand::addBox(const QString& name, const QRectF& mm, FrameSides sides, double penWidth)
{
    return add(std::make_unique<ReportBox>(name, mm, sides, penWidth));
}

ReportLine* ReportBand::addLine(const QString& name, const QLineF& mm, double penWidth)
{
    return add(std::make_unique<ReportLine>(name, mm, penWidth));
}

ReportElement* ReportBand::element(const QString& name) const
{
    for (const auto& e : m_elements)
        if (e->name() == name)
            return e.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Report

namespace {
// A static inside a function is built on first use, so a handler can be set even while other
// static objects are still being initialised.
Report::PreviewHandler& previewHook()
{
    static Report::PreviewHandler h;
    return h;
}
} // namespace

Report::Report(const QString& title, QObject* parent)
    : QObject(parent),
      m_title(title),
      m_pageSize(QPageSize::A4),
      m_font(pointFont(QStringLiteral("宋体"), 9))
{
}

Report::~Report() = default;

void Report::setPageSizeMm(double width, double height)
{
    // Exact match: 210 x 148.5 must stay that, not turn into a turned A5.
    m_pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void Report::setOrientation(QPageLayout::Orientation o)
{
    m_orientation = o;
    m_printer.orientation = o;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Millimeter);
    return m_orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QFont Report::pointFont(const QString& family, double points)
{
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

// 21 px becomes 15.75 pt.
QFont Report::pixelFont(const QString& family, double pixels) { return pointFont(family, pixels * 72.0 / 96.0); }

ReportBand* Report::band(BandKind kind) const
{
    for (const auto& b : m_bands)
        if (b->kind() == kind)
            return b.get();
    return nullptr;
}

ReportBand* Report::addBand(BandKind kind, double heightMm)
{
    for (auto& b : m_bands)
        if (b->kind() == kind) {
            // Replacing destroys the old band with its elements, so pointers obtained from it
            // dangle. It also keeps the list to one band of each kind, which band() relies on.
            b = std::make_unique<ReportBand>(kind, heightMm);
            return b.get();
        }
    m_bands.push_back(std::make_unique<ReportBand>(kind, heightMm));
    return m_bands.back().get();
}

// Bands are searched in the order they were added, not their order on the page; with duplicate
// names the first match wins.
ReportElement* Report::element(const QString& name) const
{
    for (const auto& b : m_bands)
        if (ReportElement* e = b->element(name))
            return e;
    return nullptr;
}

// Also null when the name belongs to another kind of element; the kind test is what makes the cast
// valid.
ReportLabel* Report::label(const QString& name) const
{
    ReportElement* e = element(name);
    return e && e->kind() == ReportElement::Kind::Label ? static_cast<ReportLabel*>(e) : nullptr;
}

void Report::setPreviewHandler(PreviewHandler handler) { previewHook() = std::move(handler); }

namespace {
Report::ProgressHandler& progressHook()
{
    static Report::ProgressHandler handler;
    return handler;
}
} // namespace

void Report::setProgressHandler(ProgressHandler handler) { progressHook() = std::move(handler); }

Report::PreviewHandler Report::previewHandler() { return previewHook(); }

void Report::preview()
{
    // The document lives only for this call, so a handler that needs it afterwards has to copy it.
    const ReportDocument doc = render();
    if (previewHook())
        previewHook()(*this, doc);
}

// ---------------------------------------------------------------------------
// Rendering

namespace {

// Slack in mm for rounding in added heights: three bands of 0.1 come to 0.30000000000000004 and
// must still fit into 0.3.
constexpr double kEpsilon = 1e-6;

// The running total of one sum element. Only one of the two totals is used, as `isMoney` selects.
// With `field` at -1 nothing is added, and the sum shows as money, "0.00".
struct RunningSum {
    const ReportSum* element = nullptr;
    int field = -1;
    bool isMoney = true;
    Money money;
    qint64 integer = 0;

    QVariant value() const { return isMoney ? QVariant::fromValue(money) : QVariant(integer); }
    QString text() const { return isMoney ? money.toString() : QString::number(integer); }
};

// A page number text to fill in later. It is held by indices, because pointers would break when
// the page or item vectors grow. `page` is 0-based.
struct PendingPageNumber {
    int page;
    size_t item;
    QString format;
};

// Lays out one report into one empty document, once. The constructor fixes the usable area and
// resolves the sums; run() then places everything. `m_y` is where the next band starts, in mm from
// the top of the page.
class Pager {
public:
    Pager(const Report& report, ReportDocument& doc)
        : m_report(report),
          m_doc(doc)
    {
        const QSizeF size = report.pageSizeMm();
        const QMarginsF m = report.margins();
        m_left = m.left();
        m_top = m.top();
        m_footer = report.band(BandKind::PageFooter);
        // The footer's height is reserved on each page: 297 mm with a 10 mm margin and an 8 mm
        // footer leaves 279 as the limit for other bands.
        m_bottom = size.height() - m.bottom() - (m_footer ? m_footer->height() : 0.0);
        m_source = report.dataSource();

        // Sums from all five bands are collected before the walk, so one in a page footer follows
        // the rows too. Field indices are looked up here once instead of for each row.
        for (BandKind k :
             {BandKind::Title, BandKind::ColumnHeader, BandKind::Detail, BandKind::Summary, BandKind::PageFooter}) {
            const ReportBand* b = report.band(k);
            if (!b)
                continue;
            for (const auto& e : b->elements()) {
                if (e->kind() != ReportElement::Kind::Sum)
                    continue;
                RunningSum s;
                s.element = static_cast<const ReportSum*>(e.get());
                if (m_source) {
                    s.field = m_source->fieldIndex(s.element->fieldName());
                    if (s.field >= 0)
                        s.isMoney = m_source->fieldKind(s.field) == FieldKind::Money;
                }
                m_sums.push_back(s);
            }
        }
    }

    void run()
    {
        // Comes before the test for rows, so a report without data still gets a page with its
        // title, column header and footer.
        newPage();
        const ReportBand* detail = m_report.band(BandKind::Detail);
        if (detail && m_source) {
            const int rows = m_source->rowCount();
            const Report::ProgressHandler& progress = progressHook();
            if (progress)
                progress(0, rows);
            for (int r = 0; r < rows; ++r) {
                // Reports at rows 256, 512 and so on, which keeps the handler's cost small on long
                // lists.
                if (progress && r % 256 == 255)
                    progress(r + 1, rows);
                // The order of these steps decides what sums show. Breaking the page first leaves
                // this row out of the finished page's footer; adding it before placing the band
                // lets a sum in the detail band include it.
                if (!fits(*detail))
                    newPage();
                accumulate(r);
                place(*detail, r);
                m_bodyOnPage = true;
            }
            if (progress)
                progress(rows, rows);
        }
        // Placed after the last row, so its sums are complete. Row -1 means no current row, which
        // leaves data fields empty.
        if (const ReportBand* summary = m_report.band(BandKind::Summary)) {
            if (!fits(*summary))
                newPage();
            place(*summary, -1);
        }
        // newPage() closes the page before it, so the last page has to be closed here.
        finishPage();

        const QString count = QString::number(m_doc.pageCount());
        // The format "%1/%2" on the first of three pages becomes "1/3". It is copied first because
        // replace() changes the string in place.
        for (const PendingPageNumber& p : m_pending)
            m_doc.pages[size_t(p.page)].items[p.item].text = QString(p.format)
                                                                 .replace(QLatin1String("%1"),
                                                                          QString::number(p.page + 1))
                                                                 .replace(QLatin1String("%2"), count);
        for (const RunningSum& s : m_sums)
            m_doc.sums.insert(s.element->name(), s.value());
    }

private:
    // A band moves to the next page when it doesn't fit, unless the page holds
    // nothing but the column header: then it could never fit anywhere.
    bool fits(const ReportBand& band) const
    {
        // With the limit at 279, a 6 mm band at 275 would end at 281 and moves on. A title counts
        // as content, so a first row that doesn't fit below it goes to the next page.
        return (!m_bodyOnPage && !m_titleOnPage) || m_y + band.height() <= m_bottom + kEpsilon;
    }

    void newPage()
    {
        // The old page's footer must be placed before the new page is appended, because place()
        // writes to the last page.
        if (!m_doc.pages.empty())
            finishPage();
        m_doc.pages.emplace_back();
        m_y = m_top;
        m_bodyOnPage = false;
        m_titleOnPage = false;
        if (m_doc.pages.size() == 1)
            if (const ReportBand* title = m_report.band(BandKind::Title)) {
                place(*title, -1);
                m_titleOnPage = true;
            }
        if (const ReportBand* header = m_report.band(BandKind::ColumnHeader))
            place(*header, -1);
    }

    void finishPage()
    {
        if (m_footer) {
            // The footer sits at a fixed height, however full the page is.
            m_y = m_bottom;
            place(*m_footer, -1);
        }
    }

    void accumulate(int row)
    {
        for (RunningSum& s : m_sums) {
            // The source has no such field, so the total stays at zero.
            if (s.field < 0)
                continue;
            const QVariant v = m_source->valueAt(row, s.field);
            if (s.isMoney)
                s.money += Values::asMoney(v);
            else
                s.integer += Values::asInt(v);
        }
    }

    QString sumText(const ReportSum* e) const
    {
        // Matched by element and not by name, so sums sharing a name stay apart.
        for (const RunningSum& s : m_sums)
            if (s.element == e)
                return s.text();
        return {};
    }

    // Copies the band's elements to the current page at `m_y`, then moves `m_y` down by the band's
    // height. It doesn't check for room; callers do that with fits() where a break is allowed.
    void place(const ReportBand& band, int row)
    {
        ReportPage& page = m_doc.pages.back();
        const QPointF origin(m_left, m_y);
        for (const auto& e : band.elements()) {
            ReportItem it;
            it.name = e->name();
            it.band = band.kind();
            // Geometry is relative to the band's corner; the shift makes it relative to the page.
            it.rect = e->geometry().translated(origin);
            switch (e->kind()) {
            case ReportElement::Kind::Box: {
                const auto* b = static_cast<const ReportBox*>(e.get());
                it.kind = ReportItem::Kind::Box;
                it.sides = b->sides();
                it.penWidth = b->penWidth();
                break;
            }
            case ReportElement::Kind::Line: {
                const auto* l = static_cast<const ReportLine*>(e.get());
                it.kind = ReportItem::Kind::Line;
                it.line = l->line().translated(origin);
                it.penWidth = l->penWidth();
                break;
            }
            // Takes labels, fields, sums and page numbers, which all derive from the text element.
            // A new kind that isn't text needs its own case, or this cast would be invalid.
            default: {
                const auto* t = static_cast<const ReportTextElement*>(e.get());
                it.kind = ReportItem::Kind::Text;
                it.font = t->hasFont() ? t->font() : m_report.font();
                it.alignment = t->alignment();
                it.wordWrap = t->wordWrap();
                it.text = text(*t, row);
                // Must follow the rect, alignment, wrapping and text set above, since the fit is
                // measured from them.
                it.font = ReportLayout::fittingFont(it);
                if (e->kind() == ReportElement::Kind::PageNumber)
                    m_pending.push_back(
                        {m_doc.pageCount() - 1, page.items.size(), static_cast<const ReportPageNumber*>(t)->format()});
                break;
            }
            }
            page.items.push_back(std::move(it));
        }
        m_y += band.height();
    }

    // Page numbers fall to the default and stay empty until run() fills them in. A field is empty
    // too without a source, without a row or when its name is unknown.
    QString text(const ReportTextElement& e, int row) const
    {
        switch (e.kind()) {
        case ReportElement::Kind::Label: return static_cast<const ReportLabel&>(e).text();
        case ReportElement::Kind::Field: {
            if (!m_source || row < 0)
                return {};
            const int f = m_source->fieldIndex(static_cast<const ReportField&>(e).fieldName());
            if (f < 0)
                return {};
            return Values::display(m_source->valueAt(row, f), m_source->fieldKind(f));
        }
        case ReportElement::Kind::Sum: return sumText(static_cast<const ReportSum*>(&e));
        default: return {};
        }
    }

    const Report& m_report;
    ReportDocument& m_doc;
    const TableSource* m_source = nullptr;
    const ReportBand* m_footer = nullptr;
    double m_left = 0, m_top = 0, m_bottom = 0, m_y = 0; // m_bottom: where the footer starts
    // newPage() clears both flags and fits() reads them; the column header sets neither, so a page
    // holding only that still accepts a band of any height.
    bool m_bodyOnPage = false;
    bool m_titleOnPage = false;
    std::vector<RunningSum> m_sums;
    std::vector<PendingPageNumber> m_pending;
};

} // namespace

ReportDocument Report::render() const
{
    ReportDocument doc;
    doc.title = m_title;
    doc.pageSize = m_pageSize;
    doc.orientation = m_orientation;
    // The document must have no pages yet: newPage() takes an empty list to mean there is no
    // earlier page to close, and places the title only on the first.
    Pager(*this, doc).run();
    return doc;
}
