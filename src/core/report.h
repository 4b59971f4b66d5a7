#pragma once
// Banded reports. A Report is a definition: page, margins, default font and
// bands (title, column header, detail per data row, summary, page footer) whose
// elements are placed in millimetres. Rendering it gives a ReportDocument:
// pages of positioned texts, boxes and lines, also in millimetres. The preview
// paints that document, the printer prints it, a PDF is written from it and a
// test reads it.
#include "core/money.h"
#include "core/tablesource.h"

#include <QFlags>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

enum class BandKind { Title, ColumnHeader, Detail, Summary, PageFooter };

enum class FrameSide : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
using FrameSides = QFlags<FrameSide>;
Q_DECLARE_OPERATORS_FOR_FLAGS(FrameSides)

// ---------------------------------------------------------------------------
// The rendered document

struct ReportItem {
    enum class Kind { Text, Box, Line };
    Kind kind = Kind::Text;
    QString name; // the element it came from
    BandKind band = BandKind::Detail;
    QRectF rect; // mm from the page's top-left (text, box)
    QLineF line; // mm (line)
    QString text;
    QFont font; // family and point size
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false; // wrapped, and smaller when the lines don't fit
    FrameSides sides = FrameSide::All;
    double penWidth = 0.2; // mm
};

// Texts are laid out (and wrapped) in a fine grid of 1/100 mm, scaled to the
// device, so a text takes the same lines on the screen, a printer and a PDF.
namespace ReportLayout {
constexpr double kUnitsPerMm = 100.0;
// The font at its size in that grid.
QFont unitFont(const QFont& font);
QRectF units(const QRectF& mm);
// How the item's text is drawn in its rect.
int textFlags(const ReportItem& item);
// The font a wrapped item's text takes to fit its rect whole: its own, or
// the largest smaller size (by half points) whose wrapped lines fit.
QFont fittingFont(const ReportItem& item);
} // namespace ReportLayout

struct ReportPage {
    std::vector<ReportItem> items;

    // Texts of the page's text items, top to bottom as placed.
    QStringList texts() const;
    // Text items that came from the element `name`, in the order placed.
    std::vector<const ReportItem*> named(const QString& name) const;
    const ReportItem* find(const QString& name) const;
};

// Where, how often and which pages a report goes to the printer.
struct PrinterSettings {
    QString printerName;    // empty: the system's default printer
    QString outputFileName; // set: print into this PDF file instead
    int copies = 1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int firstPage = 0; // 1-based; 0 and 0 for all pages
    int lastPage = 0;
};

class ReportDocument {
public:
    QString title;
    QPageSize pageSize; // as defined, before orientation
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<ReportPage> pages;
    QHash<QString, QVariant> sums; // sum element name -> Money or qint64

    int pageCount() const { return int(pages.size()); }
    // Width and height of a page as laid out (orientation applied).
    QSizeF pageSizeMm() const;
    QVariant sum(const QString& name) const { return sums.value(name); }

    // Paints page `index` (0-based) with its top-left at the painter's origin,
    // `pixelsPerMm` device pixels to a millimetre. Texts, paddings and pens
    // scale with it, so the same call serves the screen and a printer.
    void paintPage(QPainter& painter, int index, double pixelsPerMm) const;
    // A white page image at `dpi`.
    QImage toImage(int index, double dpi) const;
    // Pages numbered 1-based that `settings` selects, each once.
    QList<int> pagesToPrint(const PrinterSettings& settings) const;
    // Prints on `printer` with the settings' copies, orientation and range
    // (the printer itself is chosen by the caller). False when it can't start.
    bool print(QPrinter& printer, const PrinterSettings& settings) const;
    bool writePdf(const QString& fileName) const;
};

// ---------------------------------------------------------------------------
// The definition

// Designs give sizes in screen pixels, 96 to the inch; elements are placed in mm.
constexpr double mm(double px) { return px * 25.4 / 96.0; }

class ReportElement {
public:
    enum class Kind { Label, Field, Sum, PageNumber, Box, Line };
    ReportElement(Kind kind, const QString& name, const QRectF& geometry);
    virtual ~ReportElement() = default;
    ReportElement(const ReportElement&) = delete;
    ReportElement& operator=(const ReportElement&) = delete;

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    // mm from the band's top-left corner (the left margin, the band's top).
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF& mm) { m_geometry = mm; }

private:
    Kind m_kind;
    QString m_name;
    QRectF m_geometry;
};

class ReportTextElement : public ReportElement {
public:
    using ReportElement::ReportElement;
    // Without a font of its own an element uses the report's.
    bool hasFont() const { return m_hasFont; }
    QFont font() const { return m_font; }
    void setFont(const QFont& font)
    {
        m_font = font;
        m_hasFont = true;
    }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

private:
    QFont m_font;
    bool m_hasFont = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wordWrap = false;
};

// Fixed text; screens set it before previewing.
class ReportLabel : public ReportTextElement {
public:
    ReportLabel(const QString& name, const QRectF& geometry, const QString& text = {})
        : ReportTextElement(Kind::Label, name, geometry),
          m_text(text)
    {
    }
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

// A field of the current data row, shown as its kind is shown everywhere.
class ReportField : public ReportTextElement {
public:
    ReportField(const QString& name, const QRectF& geometry, const QString& fieldName)
        : ReportTextElement(Kind::Field, name, geometry),
          m_field(fieldName)
    {
    }
    QString fieldName() const { return m_field; }

private:
    QString m_field;
};

// Sum of a money or integer field over the detail rows printed so far
// (in the summary band: all of them). Money shows as "0.00".
class ReportSum : public ReportTextElement {
public:
    ReportSum(const QString& name, const QRectF& geometry, const QString& fieldName)
        : ReportTextElement(Kind::Sum, name, geometry),
          m_field(fieldName)
    {
    }
    QString fieldName() const { return m_field; }

private:
    QString m_field;
};

// "%1" is the page number, "%2" the page count.
class ReportPageNumber : public ReportTextElement {
public:
    ReportPageNumber(const QString& name, const QRectF& geometry, const QString& format)
        : ReportTextElement(Kind::PageNumber, name, geometry),
          m_format(format)
    {
    }
    QString format() const { return m_format; }
    void setFormat(const QString& f) { m_format = f; }

private:
    QString m_format;
};

// A ruled frame with the chosen sides.
class ReportBox : public ReportElement {
public:
    ReportBox(const QString& name, const QRectF& geometry, FrameSides sides, double penWidth)
        : ReportElement(Kind::Box, name, geometry),
          m_sides(sides),
          m_pen(penWidth)
    {
    }
    FrameSides sides() const { return m_sides; }
    void setSides(FrameSides s) { m_sides = s; }
    double penWidth() const { return m_pen; }

private:
    FrameSides m_sides;
    double m_pen;
};

class ReportLine : public ReportElement {
public:
    ReportLine(const QString& name, const QLineF& line, double penWidth)
        : ReportElement(Kind::Line, name, QRectF(line.p1(), line.p2()).normalized()),
          m_line(line),
          m_pen(penWidth)
    {
    }
    QLineF line() const { return m_line; }
    double penWidth() const { return m_pen; }

private:
    QLineF m_line;
    double m_pen;
};

class ReportBand {
public:
    ReportBand(BandKind kind, double heightMm)
        : m_kind(kind),
          m_height(heightMm)
    {
    }
    ReportBand(const ReportBand&) = delete;
    ReportBand& operator=(const ReportBand&) = delete;

    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }

    ReportLabel* addLabel(const QString& name, const QRectF& mm, const QString& text = {},
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    ReportField* addField(const QString& name, const QRectF& mm, const QString& fieldName,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    ReportSum* addSum(const QString& name, const QRectF& mm, const QString& fieldName,
                      Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
    ReportPageNumber* addPageNumber(const QString& name, const QRectF& mm,
                                    const QString& format = QStringLiteral("第%1页 共%2页"),
                                    Qt::Alignment alignment = Qt::AlignCenter);
    ReportBox* addBox(const QString& name, const QRectF& mm, FrameSides sides = FrameSide::All, double penWidth = 0.2);
    ReportLine* addLine(const QString& name, const QLineF& mm, double penWidth = 0.2);

    const std::vector<std::unique_ptr<ReportElement>>& elements() const { return m_elements; }
    ReportElement* element(const QString& name) const;

private:
    template <class T>
    T* add(std::unique_ptr<T> e);

    BandKind m_kind;
    double m_height;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(const QString& title = {}, QObject* parent = nullptr);
    ~Report() override;

    QString title() const { return m_title; }
    void setTitle(const QString& t) { m_title = t; }

    // A4 portrait with 10 mm margins unless told otherwise.
    QPageSize pageSize() const { return m_pageSize; }
    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    void setPageSizeMm(double width, double height);
    QPageLayout::Orientation orientation() const { return m_orientation; }
    // Also the orientation the printer settings start with.
    void setOrientation(QPageLayout::Orientation o);
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF& mm) { m_margins = mm; }
    QSizeF pageSizeMm() const; // orientation applied

    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    // Fonts as report designs give them: in points, or in screen pixels
    // (a height of 21 px on a 96-dpi screen).
    static QFont pointFont(const QString& family, double points);
    static QFont pixelFont(const QString& family, double pixels);

    // The band of that kind, or null. addBand replaces an existing one.
    ReportBand* band(BandKind kind) const;
    ReportBand* addBand(BandKind kind, double heightMm);

    TableSource* dataSource() const { return m_source; }
    void setDataSource(TableSource* source) { m_source = source; }

    ReportElement* element(const QString& name) const;
    ReportLabel* label(const QString& name) const;

    // Lays the bands out over the data source's rows.
    ReportDocument render() const;

    // Renders and hands the document to the preview handler, which returns
    // when its window is closed. Without a handler nothing is shown.
    void preview();
    // Renders and prints with the printer settings.
    bool print();
    bool print(const ReportDocument& document);

    PrinterSettings& printerSettings() { return m_printer; }
    const PrinterSettings& printerSettings() const { return m_printer; }

    using PreviewHandler = std::function<void(Report&, const ReportDocument&)>;
    static void setPreviewHandler(PreviewHandler handler);
    static PreviewHandler previewHandler();

    // Told how far a render's walk over the rows is: (0, rows) before the
    // first, now and then on the way, (rows, rows) when done. The widget layer
    // shows a progress bar with it; a long list reads its rows as it goes.
    using ProgressHandler = std::function<void(int done, int rows)>;
    static void setProgressHandler(ProgressHandler handler);

private:
    QString m_title;
    QPageSize m_pageSize;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{10, 10, 10, 10};
    QFont m_font;
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    QPointer<TableSource> m_source;
    PrinterSettings m_printer;
};
