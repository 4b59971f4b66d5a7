/*
 * Builds the preview window over the pages of a finished report run and connects its toolbar to
 * the page view and to the report. The zoom and page buttons only drive QRPreview1, whose signals
 * bring showState to update the read-out. The printer setup stores its choices in the report's own
 * settings, and printing is a separate step that hands the shown document back to the report. The
 * report is held by reference, so it must outlive the window. installReportPreview makes this
 * window the one that reports open.
 */
#include "screens/reports/mypreview.h"

#include "widgets/choosers.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "widgets/walkprogress.h"

#include <QApplication>
#include <QPainter>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Buttons appear on the bar in the order of these calls, since each one is appended as soon as it
// is made.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text, const QIcon& icon,
                        Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon)
{
    QToolButton* b = Kit::toolButton(bar, name, text, icon, style);
    bar->addWidget(b);
    return b;
}

// A sheet of paper with what the zoom does to it: fit its height, its width,
// or show it at real size.
enum class ZoomIcon { Height, Width, Actual };

// Paints the icon at run time on a transparent 32 by 32 pixmap: first the sheet, then blue arrows
// from its middle, or the text 1:1 for real size.
QIcon zoomIcon(ZoomIcon kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and reaches 1 beyond the outline on each side, so a sheet from 2.5 to 29.5
    // covers 1.5 to 30.5 and is not cut off by the pixmap's edge.
    const QRectF sheet = kind == ZoomIcon::Width    ? QRectF(2.5, 7.5, 27, 17)
                         : kind == ZoomIcon::Height ? QRectF(7.5, 2.5, 17, 27)
                                                    : QRectF(2.5, 2.5, 27, 27);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QPen(QColor(0, 90, 200), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        // The line runs backwards from the tip, and QLineF keeps its first point when length or
        // angle change, so both head strokes start at the tip. For an arrow pointing up, the way
        // back has angle 270 and the strokes lie at 300 and 240.
        const QLineF back(to, from);
        for (qreal a : {30.0, -30.0}) {
            QLineF head = back;
            head.setLength(5);
            head.setAngle(back.angle() + a);
            p.drawLine(head);
        }
    };
    switch (kind) {
    case ZoomIcon::Height:
        arrow({16, 16}, {16, 5});
        arrow({16, 16}, {16, 27});
        break;
    case ZoomIcon::Width:
        arrow({16, 16}, {5, 16});
        arrow({16, 16}, {27, 16});
        break;
    case ZoomIcon::Actual: {
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

TVeskPreview::TVeskPreview(Report& report, const ReportDocument& document, QWidget* parent)
    : QDialog(parent),
      m_report(report)
{
    setObjectName(QStringLiteral("VeskPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)
                   & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    // The three zoom buttons speak through their pictures and hints: with
    // their words as well the bar would not fit the window.
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", QStringLiteral("按页面高度显示"), zoomIcon(ZoomIcon::Height),
                             Qt::ToolButtonIconOnly);
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStringLiteral("按页面宽度显示"), zoomIcon(ZoomIcon::Width),
                             Qt::ToolButtonIconOnly);
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", QStringLiteral("按实际大小显示"), zoomIcon(ZoomIcon::Actual),
                             Qt::ToolButtonIconOnly);
    TrackBar1 = new QSlider(Qt::Horizontal, ToolBar1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setFixedWidth(100);
    // The slider counts in half percents of zoom: TrackBar1Change doubles its value, so 0 to 100
    // covers a zoom of 0 to 200.
    TrackBar1->setRange(0, 100);
    TrackBar1->setSingleStep(1);
    TrackBar1->setToolTip(QStringLiteral("任意比例调节"));
    ToolBar1->addWidget(TrackBar1);
    ToolBar1->addSeparator();
    ToolButton5 = toolButton(ToolBar1, "ToolButton5", QStringLiteral("第一页"),
                             Kit::standardIcon(QStyle::SP_MediaSkipBackward));
    ToolButton6 = toolButton(ToolBar1, "ToolButton6", QStringLiteral("前一页"),
                             Kit::standardIcon(QStyle::SP_MediaSeekBackward));
    ToolButton7 = toolButton(ToolBar1, "ToolButton7", QStringLiteral("后一页"),
                             Kit::standardIcon(QStyle::SP_MediaSeekForward));
    ToolButton8 = toolButton(ToolBar1, "ToolButton8", QStringLiteral("最后一页"),
                             Kit::standardIcon(QStyle::SP_MediaSkipForward));
    ToolBar1->addSeparator();
    ToolButton10 = toolButton(ToolBar1, "ToolButton10", QStringLiteral("打印机和页面设置"),
                              Kit::standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton11 = toolButton(ToolBar1, "ToolButton11", QStringLiteral("打印"),
                              Kit::themedIcon("document-print", QStyle::SP_DialogApplyButton));
    ToolButton12 = toolButton(ToolBar1, "ToolButton12", QStringLiteral("保存为PDF"),
                              Kit::standardIcon(QStyle::SP_DialogSaveButton));
    ToolBar1->addSeparator();
    BitBtn1 = toolButton(ToolBar1, "BitBtn1", QStringLiteral("关闭"), Kit::standardIcon(QStyle::SP_DialogCloseButton));

    QRPreview1 = new ReportPreview(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    // The document is set before the signals are connected further down, because showState writes
    // to Label1, which does not exist yet at this point.
    QRPreview1->setDocument(document);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setContentsMargins(8, 2, 8, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(QRPreview1, 1);
    layout->addWidget(Label1);

    Kit::onClick(ToolButton1, this, &TVeskPreview::ToolButton1Click);
    Kit::onClick(ToolButton2, this, &TVeskPreview::ToolButton2Click);
    Kit::onClick(ToolButton3, this, &TVeskPreview::ToolButton3Click);
    Kit::on(TrackBar1, &QSlider::valueChanged, this, &TVeskPreview::TrackBar1Change);
    Kit::onClick(ToolButton5, this, &TVeskPreview::ToolButton5Click);
    Kit::onClick(ToolButton6, this, &TVeskPreview::ToolButton6Click);
    Kit::onClick(ToolButton7, this, &TVeskPreview::ToolButton7Click);
    Kit::onClick(ToolButton8, this, &TVeskPreview::ToolButton8Click);
    Kit::onClick(ToolButton10, this, &TVeskPreview::ToolButton10Click);
    Kit::onClick(ToolButton11, this, &TVeskPreview::ToolButton11Click);
    Kit::onClick(ToolButton12, this, &TVeskPreview::ToolButton12Click);
    Kit::onClick(BitBtn1, this, &TVeskPreview::BitBtn1Click);
    // Connecting the view's own signals keeps the read-out right whichever control changed the
    // page or zoom.
    Kit::on(QRPreview1, &ReportPreview::pageChanged, this, &TVeskPreview::showState);
    Kit::on(QRPreview1, &ReportPreview::zoomChanged, this, &TVeskPreview::showState);

    resize(700, 500);
    // The size has to be set before this, as rect() supplies half of it: at 700 by 500 its centre
    // is (349, 249), so a screen area centred on (959, 519) puts the window at (610, 270).
    // availableGeometry leaves out space such as the taskbar.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Comes last because moving the slider calls TrackBar1Change, which needs the view and the
    // connections.
    FormCreate();
}

void TVeskPreview::FormCreate()
{
    // The integer division gives 100 / 3 = 33, so the window opens asking for a zoom of 66
    // percent.
    TrackBar1->setValue(TrackBar1->maximum() / 3);
    // Fills the read-out even if setting that zoom brought no signal from the view.
    showState();
}

void TVeskPreview::showState()
{
    // On the first of three pages at 66 percent this reads 第1页，共3页 followed by 显示比例 66%. The last
    // percent sign has no digit after it, so arg leaves it as text.
    Label1->setText(QStringLiteral("第%1页，共%2页    显示比例 %3%")
                        .arg(QRPreview1->pageNumber())
                        .arg(QRPreview1->pageCount())
                        .arg(QRPreview1->zoom()));
}

// The link runs one way: nothing here moves the slider when a fit button sets the zoom, so it
// stays at its last position.
void TVeskPreview::TrackBar1Change() { QRPreview1->setZoom(TrackBar1->value() * 2); }

void TVeskPreview::ToolButton1Click() { QRPreview1->zoomToFitHeight(); }

void TVeskPreview::ToolButton2Click() { QRPreview1->zoomToFitWidth(); }

void TVeskPreview::ToolButton3Click() { QRPreview1->zoomToActualSize(); }

void TVeskPreview::ToolButton5Click() { QRPreview1->setPageNumber(1); }

void TVeskPreview::ToolButton6Click()
{
    const int page = QRPreview1->pageNumber() - 1;
    // On the first page the subtraction gives 0, which is turned back into 1; page numbers start
    // at 1.
    QRPreview1->setPageNumber(page == 0 ? 1 : page);
}

void TVeskPreview::ToolButton7Click() { QRPreview1->setPageNumber(QRPreview1->pageNumber() + 1); }

void TVeskPreview::ToolButton8Click() { QRPreview1->setPageNumber(QRPreview1->pageCount()); }

// Copies the report's settings into a temporary QPrinter, lets the dialog edit that, and copies
// the result back only when the dialog is accepted. Cancelling therefore leaves the settings as
// they were. Nothing is printed here; the choices wait for the report's next print.
void TVeskPreview::ToolButton10Click()
{
    PrinterSettings& settings = m_report.printerSettings();
    const int pages = QRPreview1->pageCount();
    QPrinter printer(QPrinter::HighResolution);
    // A stored output file takes precedence over a printer name. With both empty, QPrinter keeps
    // the system's default printer.
    if (!settings.outputFileName.isEmpty())
        printer.setOutputFileName(settings.outputFileName);
    else if (!settings.printerName.isEmpty())
        printer.setPrinterName(settings.printerName);
    printer.setCopyCount(qMax(1, settings.copies));
    printer.setPageOrientation(settings.orientation);
    printer.setFromTo(1, pages);
    // The dialog opens on all pages even if a range was chosen earlier, so accepting it without
    // choosing one again resets the stored range.
    printer.setPrintRange(QPrinter::AllPages);

    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印机和页面设置"));
    dialog.setMinMax(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (Modal::run(&dialog) != QDialog::Accepted)
        return;

    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    // One of the two names is always cleared, so the settings name either a file or a printer and
    // the next opening restores the right one.
    settings.outputFileName = toFile ? printer.outputFileName() : QString();
    settings.printerName = toFile ? QString() : printer.printerName();
    settings.copies = qMax(1, printer.copyCount());
    settings.orientation = printer.pageLayout().orientation();
    // Choosing pages 2 to 4 stores 2 and 4; without a range both are stored as 0, so an old range
    // does not linger.
    if (printer.printRange() == QPrinter::PageRange) {
        settings.firstPage = printer.fromPage();
        settings.lastPage = printer.toPage();
    } else {
        settings.firstPage = 0;
        settings.lastPage = 0;
    }
}

void TVeskPreview::ToolButton11Click()
{
    // Prints the document already on view, so the paper matches the preview. A failure only warns,
    // and the window stays open for another try after changing the settings.
    if (!m_report.print(QRPreview1->document()))
        Messages::warning(QStringLiteral("打印失败，请检查打印机和页面设置！"));
}

void TVeskPreview::ToolButton12Click()
{
    // The report's title becomes the suggested name; a report without one is offered as 报表.pdf.
    const QString suggested = (m_report.title().isEmpty() ? QStringLiteral("报表") : m_report.title())
                              + QStringLiteral(".pdf");
    QString file = Choosers::saveFile(this, QStringLiteral("保存为PDF"), QStringLiteral("PDF 文件 (*.pdf)"), suggested);
    if (file.isEmpty())
        return;
    // The comparison ignores case: list.PDF is kept as it is, while list becomes list.pdf.
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    if (!QRPreview1->document().writePdf(file))
        Messages::warning(QStringLiteral("无法保存文件：") + file);
}

void TVeskPreview::BitBtn1Click() { reject(); }

void installReportPreview()
{
    WalkProgress::installForReports();
    Report::setPreviewHandler([](Report& report, const ReportDocument& document) {
        // The caller waits here until this one is closed; from the main
        // window several previews may be open.
        auto window = std::make_unique<TVeskPreview>(report, document);
        // showAndWait returns only once the window is closed, so the window is destroyed before
        // the handler returns and its reference to the report never outlasts the call.
        Modal::showAndWait(window.get());
    });
}
