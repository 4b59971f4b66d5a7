#include "widgets/chartview.h"

#include "widgets/choosers.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "core/tablesource.h"

#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace {

const QChar kPad(0x200B); // zero-width space
// The labels as given, kept on the series and on each slice.
const char* kLabelProperty = "kelvLabel";
const char* kLabelsProperty = "kelvLabels";

QFont chartFont(double points, bool bold = false)
{
    // The application's font is the CJK one, so Chinese labels have glyphs.
    QFont f(QApplication::font().family());
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void styleChart(QChart* chart, const QString& title)
{
    chart->setTitle(title);
    chart->setTitleFont(chartFont(12, true));
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setFont(chartFont(9));
    chart->legend()->hide();
}

QString valueText(double v) { return v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 2); }

} // namespace

ChartView::ChartView(QWidget* parent)
    : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(Qt::white);
    styleChart(chart(), {});
    m_printAction = new QAction(QStringLiteral("打印预览"), this);
    m_saveAction = new QAction(QStringLiteral("保存图片"), this);
    connect(m_printAction, &QAction::triggered, this, [this] { printPreview(); });
    connect(m_saveAction, &QAction::triggered, this, [this] { savePicture(); });
    addAction(m_printAction);
    addAction(m_saveAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

ChartView::~ChartView() = default;

const QList<QColor>& ChartView::palette()
{
    // clang-format off
    static const QList<QColor> colours = {
        QColor(220, 50, 47),  QColor(38, 139, 210), QColor(133, 153, 0),  QColor(255, 170, 0),
        QColor(108, 113, 196), QColor(42, 161, 152), QColor(211, 54, 130), QColor(120, 80, 40),
        QColor(0, 170, 80),    QColor(250, 110, 30), QColor(90, 90, 90),   QColor(170, 200, 40),
    };
    // clang-format on
    return colours;
}

void ChartView::setTitle(const QString& title) { chart()->setTitle(title); }
QString ChartView::title() const { return chart()->title(); }

void ChartView::bind(TableSource* source, const QString& labelField, const QString& valueField, Kind kind)
{
    // Already bound so: it follows the source, nothing to redo.
    if (source && source == m_source && labelField == m_labelField && valueField == m_valueField && kind == m_kind)
        return;
    unbind();
    m_source = source;
    m_labelField = labelField;
    m_valueField = valueField;
    m_kind = kind;
    if (source) {
        m_connections.append(connect(source, &TableSource::sourceReset, this, &ChartView::rebuild));
        m_connections.append(connect(source, &TableSource::rowChanged, this, &ChartView::rebuild));
    }
    rebuild();
}

void ChartView::unbind()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = nullptr;
    rebuild();
}

void ChartView::rebuild()
{
    // A fresh chart each time: the old one goes with all its items at once
    // (an axis removed from a live chart leaves its labels until the event
    // loop comes round).
    auto* fresh = new QChart;
    styleChart(fresh, title());
    fill(fresh);
    QChart* old = chart();
    setChart(fresh);
    delete old;
}

void ChartView::fill(QChart* chart) const
{
    if (!m_source)
        return;
    const int labelAt = m_source->fieldIndex(m_labelField);
    const int valueAt = m_source->fieldIndex(m_valueField);
    if (labelAt < 0 || valueAt < 0)
        return;
    const int n = m_source->rowCount();
    QStringList labels;
    QList<double> values;
    labels.reserve(n);
    values.reserve(n);
    for (int r = 0; r < n; ++r) {
        labels.append(Values::display(m_source->valueAt(r, labelAt), m_source->fieldKind(labelAt)));
        values.append(m_source->valueAt(r, valueAt).toDouble());
    }
    if (n == 0)
        return;

    const QList<QColor>& colours = palette();
    if (m_kind == Kind::Pie) {
        auto* pie = new QPieSeries;
        for (int i = 0; i < n; ++i) {
            QPieSlice* slice = pie->append(labels[i] + QLatin1Char(' ') + valueText(values[i]), values[i]);
            slice->setProperty(kLabelProperty, labels[i]);
            slice->setColor(colours[i % colours.size()]);
            slice->setBorderColor(Qt::white);
            slice->setLabelFont(chartFont(9));
            slice->setLabelVisible(true);
        }
        pie->setPieSize(0.7);
        chart->addSeries(pie);
        return;
    }

    // One set per colour, stacked: bar i is the only non-zero value of set
    // i % colours, so neighbouring bars differ in colour and the number of
    // bar items stays at colours × rows.
    const int sets = int(qMin<qsizetype>(n, colours.size()));
    auto* series = new QStackedBarSeries;
    for (int k = 0; k < sets; ++k) {
        auto* set = new QBarSet(QString());
        QList<qreal> column(n, 0.0);
        for (int i = k; i < n; i += sets)
            column[i] = values[i];
        set->append(column);
        set->setColor(colours[k]);
        // Thin bars would be all border.
        set->setBorderColor(n > 100 ? colours[k] : colours[k].darker(130));
        set->setLabelFont(chartFont(8));
        set->setLabelColor(Qt::black);
        series->append(set);
    }
    series->setBarWidth(0.7);
    chart->addSeries(series);

    // Bars stand at 0, 1, 2, ... of a value axis whose labels name them; when
    // there are more bars than labels fit, every k-th one is named.
    series->setProperty(kLabelsProperty, labels);
    const int every = n <= 40 ? 1 : (n + 29) / 30;
    auto* x = new QCategoryAxis;
    x->setRange(-0.5, n - 0.5);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QSet<QString> seen;
    for (int i = 0; i < n; i += every) {
        QString l = labels[i];
        while (l.isEmpty() || seen.contains(l))
            l += kPad; // labels of a category axis must differ
        seen.insert(l);
        x->append(l, i);
    }
    x->setGridLineVisible(false);
    x->setTruncateLabels(false);
    x->setLabelsFont(chartFont(9));
    if (n > 12)
        x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    auto* y = new QValueAxis;
    double top = 0;
    bool counts = true;
    for (double v : std::as_const(values)) {
        top = qMax(top, v);
        counts = counts && v == std::floor(v);
    }
    if (counts) {
        // Counts: ticks on whole numbers only, a step of 1, 2 or 5 times a
        // power of ten, at most ten of them; a little room above the top bar.
        const qint64 room = qMax<qint64>(1, qint64(std::ceil(top * 1.1)));
        qint64 step = 1;
        for (qint64 power = 1; step * 10 < room; power *= 10)
            for (qint64 k : {1, 2, 5}) {
                step = k * power;
                if (step * 10 >= room)
                    break;
            }
        const qint64 steps = (room + step - 1) / step;
        y->setRange(0, double(steps * step));
        y->setTickCount(int(steps) + 1);
        y->setMinorTickCount(0);
        y->setLabelFormat(QStringLiteral("%d"));
    } else {
        y->setRange(0, top > 0 ? top * 1.1 : 1);
        y->applyNiceNumbers();
        y->setLabelFormat(QStringLiteral("%.2f"));
    }
    y->setLabelsFont(chartFont(9));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Each bar's value at its top, while there is room to read it.
    series->setLabelsVisible(n <= 40);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
}

QList<ChartView::Point> ChartView::points() const
{
    QList<Point> out;
    const QList<QAbstractSeries*> all = chart()->series();
    if (all.isEmpty())
        return out;
    if (auto* pie = qobject_cast<QPieSeries*>(all.first())) {
        for (QPieSlice* s : pie->slices())
            out.append({s->property(kLabelProperty).toString(), s->value(), s->color()});
        return out;
    }
    auto* bars = qobject_cast<QStackedBarSeries*>(all.first());
    if (!bars || bars->barSets().isEmpty())
        return out;
    const QStringList labels = bars->property(kLabelsProperty).toStringList();
    const QList<QBarSet*> sets = bars->barSets();
    for (int i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        QBarSet* own = sets[i % sets.size()];
        double value = 0;
        for (QBarSet* s : sets)
            value += s->at(i);
        out.append({label, value, own->color()});
    }
    return out;
}

void ChartView::paint(QPainter& painter, const QRectF& target) const
{
    // Laid out in screen pixels for the target's size, then drawn scaled
    // onto the device: vector drawing, so a printer gets its own resolution.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : 96.0;
    const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    QGraphicsScene scene;
    auto* copy = new QChart;
    styleChart(copy, title());
    fill(copy);
    scene.addItem(copy);
    const QRectF logical(QPointF(0, 0), target.size() / scale);
    copy->setGeometry(logical);
    copy->layout()->activate();
    scene.setSceneRect(logical);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, target, logical);
    painter.restore();
}

QImage ChartView::picture(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool ChartView::writePng(const QString& fileName, const QSize& size) const
{
    QSize s = size;
    if (!s.isValid() || s.isEmpty())
        s = isVisible() && width() > 100 && height() > 100 ? this->size() : QSize(800, 500);
    return picture(s).save(fileName, "PNG");
}

void ChartView::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        const QRect page = p->pageLayout().paintRectPixels(p->resolution());
        paint(painter, QRectF(QPointF(0, 0), QSizeF(page.size())));
    });
    Modal::run(&dialog);
    viewport()->update();
}

void ChartView::savePicture()
{
    const QString name = (title().isEmpty() ? QStringLiteral("图表") : title()) + QStringLiteral(".png");
    QString file = Choosers::saveFile(this, QStringLiteral("保存图片"), QStringLiteral("PNG 图片 (*.png)"), name);
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    if (!writePng(file))
        Messages::warning(QStringLiteral("无法保存文件：") + file);
}
