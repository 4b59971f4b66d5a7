/*
 * Checks the print preview window: zoom, paging, printer setup, printing, saving and closing. Most
 * tests build the window directly on a report and a rendered document whose page count they
 * choose; the last goes through Report::preview() and its installed handler. The window works on
 * the report it was given, so settings confirmed in its printer dialog are read back from the
 * report. Modal dialogs are answered by a queued ModalScript and the file chooser by a handler.
 * Handlers are global and are cleared after use.
 */
#include "screens/reports/mypreview.h"

#include "widgets/choosers.h"
#include "support/harness.h"

#include <QFile>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An A4 report with a one-page run, its document padded to `pages` pages.
struct PagedReport {
    explicit PagedReport(int pages)
    {
        report.addBand(BandKind::Title, 20)->addLabel(u"Title"_s, {0, 0, 190, 20}, u"第一页"_s);
        document = report.render();
        // The added pages are default-constructed; they exist for the page count. The report
        // itself is not changed, so rendering it again gives one page.
        document.pages.resize(size_t(pages));
    }
    Report report{u"测试报表"_s};
    ReportDocument document;
};

} // namespace

TEST(TVeskPreview, OpensOnFirstPageAtTwoThirdsZoom)
{
    PagedReport r(3);
    TVeskPreview w(r.report, r.document);
    EXPECT_EQ(w.windowTitle(), u"打印预览"_s);
    EXPECT_EQ(w.size(), QSize(700, 500));
    // The zoom is twice the slider value: 33 gives 66 percent.
    EXPECT_EQ(w.TrackBar1->value(), 33);
    EXPECT_EQ(w.QRPreview1->zoom(), 66);
    EXPECT_EQ(w.QRPreview1->pageNumber(), 1);
    EXPECT_EQ(w.QRPreview1->pageCount(), 3);
    EXPECT_EQ(w.ToolButton1->toolTip(), u"按页面高度显示"_s);
    EXPECT_EQ(w.ToolButton8->text(), u"最后一页"_s);
}

TEST(TVeskPreview, PagingAndZoomRules)
{
    PagedReport r(3);
    TVeskPreview w(r.report, r.document);
    ReportPreview* p = w.QRPreview1;

    w.TrackBar1->setValue(50);
    EXPECT_EQ(p->zoom(), 100);
    // Twice 0 would be a zoom of 0, so this position is ignored and the 100 percent stays.
    w.TrackBar1->setValue(0);
    EXPECT_EQ(p->zoom(), 100) << "slider 0 keeps the zoom";
    // Values outside 2 to 2000 are ignored, not clamped: a clamped 1 would give 2 and a clamped
    // 2001 would give 2000. The two limits themselves are accepted below.
    for (int z : {1, 2001, -5})
        p->setZoom(z);
    EXPECT_EQ(p->zoom(), 100);
    p->setZoom(2);
    EXPECT_EQ(p->zoom(), 2);
    p->setZoom(2000);
    EXPECT_EQ(p->zoom(), 2000);

    struct Step {
        QToolButton* button;
        int page;
    };
    // The steps build on each other, starting from page 1. Previous on the first page and next on
    // the last page leave the page as it is.
    const Step steps[] = {{w.ToolButton6, 1}, {w.ToolButton7, 2}, {w.ToolButton7, 3}, {w.ToolButton7, 3},
                          {w.ToolButton6, 2}, {w.ToolButton5, 1}, {w.ToolButton8, 3}};
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_EQ(p->pageNumber(), s.page) << s.button->text().toStdString();
    }
    // Numbers outside 1 to 3 are ignored. Clamping 0 or -1 would have moved the view to page 1.
    for (int page : {0, 4, -1})
        p->setPageNumber(page);
    EXPECT_EQ(p->pageNumber(), 3);

    // A page change scrolls back to the top left.
    w.show();
    // The zoom is still 2000 percent from above, so the page is far larger than the window and the
    // scroll bars have room to move. The ASSERT below makes sure of that; otherwise the later
    // checks for 0 would prove nothing.
    p->verticalScrollBar()->setValue(300);
    p->horizontalScrollBar()->setValue(300);
    ASSERT_GT(p->verticalScrollBar()->value(), 0);
    w.ToolButton5->click();
    EXPECT_EQ(p->verticalScrollBar()->value(), 0);
    EXPECT_EQ(p->horizontalScrollBar()->value(), 0);
}

TEST(TVeskPreview, OnePageDocumentStaysOnItsPage)
{
    PagedReport r(1);
    TVeskPreview w(r.report, r.document);
    // First and last page are the same here, so none of the four buttons may move the view or
    // change the count.
    for (QToolButton* b : {w.ToolButton8, w.ToolButton7, w.ToolButton6, w.ToolButton5}) {
        b->click();
        EXPECT_EQ(w.QRPreview1->pageNumber(), 1);
        EXPECT_EQ(w.QRPreview1->pageCount(), 1);
    }
}

TEST(TVeskPreview, FitZoomsMatchTheViewport)
{
    PagedReport r(2);
    TVeskPreview w(r.report, r.document);
    w.show();
    ReportPreview* p = w.QRPreview1;
    // The margin around the page counts twice, once on either side.
    const int g = 2 * ReportPreview::kGround;

    w.ToolButton1->click();
    // Lets pending layout and scroll bar changes happen first, since they can alter the viewport
    // being measured.
    QCoreApplication::processEvents();
    const int fitHeight = p->zoom();
    // The chosen zoom must be the largest whole percent that fits: the page with its margins fits
    // now, and one percent more would be too high.
    EXPECT_LE(p->pageSizePixels().height() + g, p->viewport()->height());
    EXPECT_GT(p->pageSizePixels(fitHeight + 1).height() + g, p->viewport()->height());
    EXPECT_FALSE(p->verticalScrollBar()->isVisible());

    w.ToolButton2->click();
    QCoreApplication::processEvents();
    const int fitWidth = p->zoom();
    EXPECT_LE(p->pageSizePixels().width() + g, p->viewport()->width());
    EXPECT_GT(p->pageSizePixels(fitWidth + 1).width() + g, p->viewport()->width());
    EXPECT_GT(fitWidth, fitHeight) << "a portrait page in a landscape window";

    w.ToolButton3->click();
    EXPECT_EQ(p->zoom(), 100);
    // An A4 page of 210 by 297 mm at 100 percent, with 25.4 mm to the inch. At 96 dpi this is 794
    // by 1123 pixels. The two directions use their own dpi.
    EXPECT_EQ(p->pageSizePixels(), QSize(qRound(210 * p->logicalDpiX() / 25.4), qRound(297 * p->logicalDpiY() / 25.4)));
}

TEST(TVeskPreview, PrinterSetupStoresOnlyWhenConfirmed)
{
    PagedReport r(3);
    TVeskPreview w(r.report, r.document);
    harness::ModalScript script;
    // Three dialogs follow in order: one cancelled, one confirmed with changes, and one confirmed
    // after going back to the full range.
    script.then([](QDialog*) { return int(QDialog::Rejected); });
    script.then([](QDialog* d) {
        auto* dialog = qobject_cast<QPrintDialog*>(d);
        EXPECT_NE(dialog, nullptr);
        // ASSERT cannot be used in a function that returns a value, so a wrong dialog type is left
        // by hand before the pointer is used.
        if (!dialog)
            return int(QDialog::Rejected);
        QPrinter* printer = dialog->printer();
        EXPECT_EQ(printer->copyCount(), 1);
        // The page fields are preset to the whole document, 1 to 3, although the range is
        // AllPages.
        EXPECT_EQ(printer->fromPage(), 1);
        EXPECT_EQ(printer->toPage(), 3);
        EXPECT_EQ(printer->printRange(), QPrinter::AllPages);
        EXPECT_EQ(dialog->maxPage(), 3);
        printer->setCopyCount(3);
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    script.then([](QDialog* d) {
        auto* dialog = static_cast<QPrintDialog*>(d);
        // The stored settings come back as the dialog's presets.
        EXPECT_EQ(dialog->printer()->copyCount(), 3);
        EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        // Choosing AllPages must put the stored page range back to 0 and 0, while copies and
        // orientation stay as they were.
        dialog->printer()->setPrintRange(QPrinter::AllPages);
        return int(QDialog::Accepted);
    });

    // A reference, so the checks after each click see the report's current settings.
    const PrinterSettings& s = r.report.printerSettings();
    w.ToolButton10->click();
    // The cancelled dialog leaves the defaults alone. A first and last page of 0 stand for the
    // whole document.
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(s.orientation, QPageLayout::Portrait);
    EXPECT_EQ(s.firstPage, 0);
    EXPECT_EQ(s.lastPage, 0);

    w.ToolButton10->click();
    EXPECT_EQ(s.copies, 3);
    EXPECT_EQ(s.orientation, QPageLayout::Landscape);
    EXPECT_EQ(s.firstPage, 2);
    EXPECT_EQ(s.lastPage, 3);

    w.ToolButton10->click();
    EXPECT_EQ(s.copies, 3);
    EXPECT_EQ(s.firstPage, 0);
    EXPECT_EQ(s.lastPage, 0);
    EXPECT_EQ(script.shown(), 3);
}

TEST(TVeskPreview, PrintsAndSavesWithoutClosing)
{
    PagedReport r(3);
    QTemporaryDir dir;
    // With a file name set, printing writes a PDF there and needs no real printer.
    r.report.printerSettings().outputFileName = dir.filePath(u"printed.pdf"_s);
    r.report.printerSettings().firstPage = 3;
    r.report.printerSettings().lastPage = 3;
    TVeskPreview w(r.report, r.document);
    w.show();
    harness::MessageRecorder messages;

    w.ToolButton11->click();
    QFile printed(dir.filePath(u"printed.pdf"_s));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray data = printed.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    // /Count is the number of pages in the PDF's page tree; the range 3 to 3 gives one.
    EXPECT_TRUE(data.contains("/Count 1\n")) << "only page 3";
    EXPECT_TRUE(w.isVisible());

    // The chosen name has no extension; the file opened below shows that saving adds .pdf.
    Choosers::setHandler([&](Choosers::Kind kind, const QString&) {
        EXPECT_EQ(kind, Choosers::Kind::SaveFile);
        return dir.filePath(u"saved"_s);
    });
    w.ToolButton12->click();
    // The handler captures locals of this test by reference and must not outlive them.
    Choosers::setHandler({});
    QFile saved(dir.filePath(u"saved.pdf"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Saving ignores the printer's page range and writes the full three pages.
    EXPECT_TRUE(saved.readAll().contains("/Count 3\n"));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST(TVeskPreview, CallerWaitsUntilTheWindowCloses)
{
    installReportPreview();
    // The padding has no effect here: preview() renders the report itself, which is why the window
    // shows one page.
    PagedReport r(2);
    bool returned = false;
    QPointer<TVeskPreview> window;
    harness::ModalScript script;
    // Shown for real, closed by the button from the running event loop.
    script.then([&](QDialog* d) {
        window = qobject_cast<TVeskPreview*>(d);
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(window->QRPreview1->pageCount(), 1);
        // The timer fires once exec() below is running its event loop. At that moment returned
        // must still be false, which shows that preview() is waiting for the window.
        QTimer::singleShot(0, d, [&] {
            EXPECT_FALSE(returned);
            window->BitBtn1->click();
        });
        return d->exec();
    });
    // Esc closes it as well.
    script.then([&](QDialog* d) {
        QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
        return d->exec();
    });

    r.report.preview();
    returned = true;
    // The QPointer turns null when the window is destroyed, so it can be tested without touching
    // freed memory.
    EXPECT_TRUE(window.isNull()) << "the window is freed on closing";
    r.report.preview();
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(script.titles(), QStringList({u"打印预览"_s, u"打印预览"_s}));
    // The handler is static and would otherwise stay installed for later tests.
    Report::setPreviewHandler({});
}
