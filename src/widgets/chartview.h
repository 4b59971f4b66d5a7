#pragma once
// A bar or pie chart bound to a table source: one bar (or slice) per visible
// row, labelled from one field and sized by another, each in its own colour.
// While bound it follows the source (reopened, refiltered, a row edited).
// It prints through the print preview, drawn at the printer's resolution,
// and saves itself as a PNG picture.
#include "core/tablesource.h"

#include <QChartView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QPainter;

class ChartView : public QChartView {
    Q_OBJECT
public:
    enum class Kind { Bar, Pie };
    struct Point {
        QString label;
        double value = 0;
        QColor colour;
    };

    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    void setTitle(const QString& title);
    QString title() const;

    // The fields are found by name each time the source resets; a missing
    // field shows an empty chart. Binding again as already bound does nothing.
    void bind(TableSource* source, const QString& labelField, const QString& valueField, Kind kind = Kind::Bar);
    // Drops the binding: an empty chart.
    void unbind();
    TableSource* source() const { return m_source; }
    Kind kind() const { return m_kind; }

    // What is drawn, read back from the chart's series, in order.
    QList<Point> points() const;
    // The colours bars and slices take in turn.
    static const QList<QColor>& palette();

    // Draws the whole chart into target, laid out afresh for the target's
    // size on that device, so a printer gets it at its own resolution.
    void paint(QPainter& painter, const QRectF& target) const;
    QImage picture(const QSize& size) const;
    bool writePng(const QString& fileName, const QSize& size = {}) const;

    // 打印预览: the print preview with the chart on one page; repaints after.
    void printPreview();
    // 保存图片: asks for a file name and writes the chart as a PNG.
    void savePicture();

    QAction* printPreviewAction() const { return m_printAction; }
    QAction* savePictureAction() const { return m_saveAction; }

private:
    void rebuild();
    void fill(QChart* chart) const;

    QPointer<TableSource> m_source;
    QString m_labelField;
    QString m_valueField;
    Kind m_kind = Kind::Bar;
    QList<QMetaObject::Connection> m_connections;
    QAction* m_printAction;
    QAction* m_saveAction;
};
