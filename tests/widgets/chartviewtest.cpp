/*
 * Checks a chart widget bound to a table held in memory. The tests compare the chart's points with
 * the rows, let the source change under it, and judge drawn pictures by counting pixels of the
 * palette's colours. Printing and saving are run through their actions, with a scripted dialog or
 * a chooser handler answering in place of a user. The last test reads the axis labels out of the
 * drawn scene.
 */
#include "widgets/chartview.h"
#include "widgets/choosers.h"

#include <QBarCategoryAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/memorytable.h"

using namespace Qt::StringLiterals;

namespace {

using Field = harness::MemoryField;

const QList<Field> kFields = {{u"统计项目"_s, FieldKind::Text}, {u"学员人数"_s, FieldKind::Integer}};

QList<QVariantList> countRows(const QList<QPair<QString, int>>& rows)
{
    QList<QVariantList> out;
    // The counts are stored as qint64, to go with the Integer kind of the second field.
    for (const auto& [label, n] : rows)
        out.append({label, qint64(n)});
    return out;
}

// How many pixels of an image are close to a colour.
int pixelsOf(const QImage& image, const QColor& c)
{
    int n = 0;
    // Looks at every second pixel both ways, so the result is about a quarter of the area: a 40 by
    // 40 block counts 400. Sizes are compared only between results of this function.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor p = image.pixelColor(x, y);
            // Each channel may be off by up to 7, which leaves blended edge pixels out when they
            // stray further.
            if (qAbs(p.red() - c.red()) < 8 && qAbs(p.green() - c.green()) < 8 && qAbs(p.blue() - c.blue()) < 8)
                ++n;
        }
    return n;
}

} // namespace

TEST(ChartView, OneBarOrSlicePerRowWithItsLabelValueAndOwnColour)
{
    // More rows than colours, a repeated and an empty label: still one bar each.
    QList<QPair<QString, int>> rows;
    for (int i = 1; i <= 14; ++i)
        rows.append({QString::asprintf("%02d", i) + u"月"_s, i * 3});
    rows.append({u"钢琴"_s, 5});
    rows.append({u"钢琴"_s, 6});
    rows.append({QString(), 2});
    harness::MemoryTable t(kFields, countRows(rows));
    const QList<QColor>& palette = ChartView::palette();

    for (ChartView::Kind kind : {ChartView::Kind::Bar, ChartView::Kind::Pie}) {
        SCOPED_TRACE(kind == ChartView::Kind::Bar ? "bar" : "pie");
        ChartView view;
        view.bind(&t, u"统计项目"_s, u"学员人数"_s, kind);
        const QList<ChartView::Point> points = view.points();
        ASSERT_EQ(points.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(points[i].label, rows[i].first) << i;
            EXPECT_EQ(points[i].value, rows[i].second) << i;
            // Colours repeat in order once the palette is used up.
            EXPECT_EQ(points[i].colour, palette[i % palette.size()]) << i;
        }
        // Neighbours must differ where the palette starts over too, so its last colour may not
        // equal its first.
        for (int i = 1; i < points.size(); ++i)
            EXPECT_NE(points[i].colour, points[i - 1].colour);
    }
}

TEST(ChartView, FollowsItsSourceUntilUnbound)
{
    harness::MemoryTable t(kFields, countRows({{u"男"_s, 3}, {u"女"_s, 4}}));
    ChartView view;
    EXPECT_TRUE(view.points().isEmpty());
    view.bind(&t, u"统计项目"_s, u"学员人数"_s);
    EXPECT_EQ(view.points().size(), 2);

    t.setValue(1, 1, qint64(9));
    EXPECT_EQ(view.points().at(1).value, 9);
    t.reload(kFields, {}, -1); // an empty result: an empty chart, not an error
    EXPECT_TRUE(view.points().isEmpty());
    t.reload(kFields, {{u"01月"_s, qint64(1)}}, 0);
    ASSERT_EQ(view.points().size(), 1);
    EXPECT_EQ(view.points().at(0).label, u"01月"_s);
    // The bound field names no longer exist in the source; the chart must go empty instead of
    // reading some other column.
    t.reload({{u"别的"_s, FieldKind::Text}}, {{u"x"_s}}, 0); // the fields are gone
    EXPECT_TRUE(view.points().isEmpty());

    // The source has its fields and a row again, so the empty chart after unbind() comes from
    // unbinding and not from the missing fields above.
    t.reload(kFields, {{u"01月"_s, qint64(1)}}, 0);
    view.unbind();
    EXPECT_TRUE(view.points().isEmpty());
    // A reset after unbinding must no longer reach the view.
    t.reload(kFields, {{u"02月"_s, qint64(2)}}, 0);
    EXPECT_TRUE(view.points().isEmpty());
}

TEST(ChartView, DrawsBarsInTheirColoursAtAnyResolution)
{
    harness::MemoryTable t(kFields, countRows({{u"一月"_s, 10}, {u"二月"_s, 20}, {u"三月"_s, 5}}));
    ChartView view;
    view.setTitle(u"学员上课分析"_s);
    view.bind(&t, u"统计项目"_s, u"学员人数"_s);
    const QList<QColor>& palette = ChartView::palette();

    const QImage small = view.picture(QSize(400, 300));
    // Four times the width and height is sixteen times the area; asking for more than eight times
    // leaves room for edges and text that do not scale exactly.
    const QImage large = view.picture(QSize(1600, 1200));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(pixelsOf(small, palette[i]), 50) << i;
        // The same layout at four times the size: about sixteen times the pixels.
        EXPECT_GT(pixelsOf(large, palette[i]), 8 * pixelsOf(small, palette[i])) << i;
    }
    // The tallest bar covers the most.
    EXPECT_GT(pixelsOf(large, palette[1]), pixelsOf(large, palette[0]));
    // The values are 10, 20 and 5, so by area the second bar comes first, then the first, then the
    // third.
    EXPECT_GT(pixelsOf(large, palette[0]), pixelsOf(large, palette[2]));
    // Three rows use three colours; a fourth one would mean a bar without a row.
    EXPECT_EQ(pixelsOf(large, palette[3]), 0);
}

TEST(ChartView, PrintPreviewShowsTheChartOnOnePage)
{
    harness::MemoryTable t(kFields, countRows({{u"钢琴"_s, 4}, {u"舞蹈"_s, 7}}));
    ChartView view;
    view.bind(&t, u"统计项目"_s, u"学员人数"_s, ChartView::Kind::Pie);
    harness::ModalScript script;
    // Both start values fail the checks at the end, so a handler that does not run cannot pass for
    // a good preview.
    int pages = -1;
    QPrinter::PrinterMode mode = QPrinter::ScreenResolution;
    script.then([&](QDialog* d) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(d);
        EXPECT_NE(dialog, nullptr);
        // EXPECT_NE does not leave the handler, so a dialog of another type is turned away here
        // before it is used.
        if (!dialog)
            return int(QDialog::Rejected);
        EXPECT_EQ(dialog->windowTitle(), u"打印预览"_s);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        // Has the preview lay its pages out now, so that the count below is of the finished chart.
        preview->updatePreview();
        pages = preview->pageCount();
        mode = dialog->printer()->resolution() >= 600 ? QPrinter::HighResolution : QPrinter::ScreenResolution;
        // Closes the preview without printing, which lets the blocked trigger() return.
        return int(QDialog::Rejected);
    });
    view.printPreviewAction()->trigger();
    EXPECT_EQ(script.shown(), 1);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(mode, QPrinter::HighResolution);
}

TEST(ChartView, SavesAPngWhereTheChooserSays)
{
    harness::MemoryTable t(kFields, countRows({{u"互联网"_s, 4}}));
    ChartView view;
    view.setTitle(u"学员情况分析"_s);
    view.bind(&t, u"统计项目"_s, u"学员人数"_s);
    QTemporaryDir dir;
    QString asked;
    // The name has no suffix, while the picture is looked for as .png: the view has to add it. The
    // handler captures this variable by reference, so changing it later changes the handler's
    // answer.
    QString answer = dir.filePath(u"图表"_s);
    Choosers::setHandler([&](Choosers::Kind kind, const QString& caption) {
        EXPECT_EQ(kind, Choosers::Kind::SaveFile);
        asked = caption;
        return answer;
    });
    view.savePictureAction()->trigger();
    EXPECT_EQ(asked, u"保存图片"_s);
    QImage saved(dir.filePath(u"图表.png"_s));
    ASSERT_FALSE(saved.isNull());
    EXPECT_GT(pixelsOf(saved, ChartView::palette()[0]), 100);

    // The same handler now answers with an empty name.
    answer.clear(); // cancelled: nothing written, nothing said
    harness::MessageRecorder messages;
    // The picture from the first save has to go, or the check for a file below would find that
    // one.
    QFile::remove(dir.filePath(u"图表.png"_s));
    view.savePicture();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"图表.png"_s)));
    EXPECT_EQ(messages.count(), 0);
    // The handler refers to local variables, so it is taken out before they go.
    Choosers::setHandler({});
}

// A count is a whole number: the value axis names whole numbers only, each
// once, from 0 to at least the largest count.
TEST(ChartView, TheCountAxisNamesWholeNumbersOnly)
{
    // Small counts are where an axis would tend to fractions, large ones where it would tend to
    // too many labels.
    for (int top : {1, 2, 3, 7, 10, 23, 150}) {
        SCOPED_TRACE(top);
        harness::MemoryTable t(kFields, countRows({{u"正常"_s, top}, {u"已毕业"_s, 0}}));
        ChartView view;
        view.resize(600, 400);
        view.bind(&t, u"统计项目"_s, u"学员人数"_s);
        view.show();
        QCoreApplication::processEvents();
        // The axis labels as drawn: the texts of the chart left of its plot area.
        const QRectF plot = view.chart()->plotArea();
        QList<double> labels;
        for (QGraphicsItem* item : view.scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            // Text that reaches past the plot's left edge is no label of the value axis, such as
            // the category names below the bars.
            if (!text || !text->isVisible() || text->sceneBoundingRect().right() > plot.left())
                continue;
            const QString shown = text->toPlainText();
            if (shown.isEmpty())
                continue;
            bool whole = false;
            const int n = shown.toInt(&whole);
            EXPECT_TRUE(whole) << shown.toStdString();
            labels << n;
        }
        // The scene returns its items in no order of value, so they are sorted before the ends and
        // neighbours are compared.
        std::sort(labels.begin(), labels.end());
        ASSERT_GE(labels.size(), 2);
        EXPECT_EQ(labels.first(), 0);
        EXPECT_GE(labels.last(), top);
        // At most ten steps: for 150, steps of one would make 151 labels, so the step has to grow
        // with the count.
        EXPECT_LE(labels.size(), 11);
        // Sorted neighbours that are equal would be a number shown twice, as when 0.5 and 1 are
        // both rounded to 1.
        for (int i = 1; i < labels.size(); ++i)
            EXPECT_GT(labels[i], labels[i - 1]) << "each once";
    }
}
