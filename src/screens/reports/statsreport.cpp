/*
 * Lays out a printed table as report bands measured in millimetres. The constructor turns the
 * designed pixel widths into column positions and keeps them in m_left, which addSummary reuses so
 * that the totals line up with the columns above. Any summary has to be added before preview,
 * which attaches the rows and starts the report.
 */
#include "screens/reports/statsreport.h"

#include "core/tablesource.h"

namespace {
// 210 mm of paper width less 10 mm on each side.
constexpr double kWidth = 190; // A4 less the margins
constexpr double kHeaderHeight = 7;
constexpr double kRowHeight = 6;
// Keeps text off the ruled lines: a box 20 mm wide leaves 18 mm for its text.
constexpr double kPad = 1;

// Takes 96 pixels to the inch of 25.4 mm, so 480 px become 127 mm.
double mm(int px) { return px * 25.4 / 96.0; }
} // namespace

StatsListReport::StatsListReport(const QString& caption, const QString& heading, const QString& periodCaption,
                                 const QList<ListColumn>& columns, QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption, this)),
      m_caption(caption),
      m_columns(columns)
{
    QuickRep1->setMargins(QMarginsF(10, 10, 10, 10));
    QuickRep1->setFont(Report::pointFont(QStringLiteral("宋体"), 9));

    ReportBand* title = QuickRep1->addBand(BandKind::Title, 22);
    ReportLabel* h = title->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, kWidth, 10), heading, Qt::AlignCenter);
    h->setFont(Report::pointFont(QStringLiteral("华文中宋"), 16));
    title->addLabel(QStringLiteral("QRLabel2"), QRectF(0, 13, 20, 6), periodCaption);
    QRLabel4 = title->addLabel(QStringLiteral("QRLabel4"), QRectF(20, 13, 90, 6));
    title->addLabel(QStringLiteral("QRLabel3"), QRectF(120, 13, 20, 6), QStringLiteral("打印时间："));
    QRLabel5 = title->addLabel(QStringLiteral("QRLabel5"), QRectF(140, 13, 50, 6));

    double total = 0;
    for (const ListColumn& c : columns)
        total += mm(c.px);
    // Columns totalling 127 mm start at (190 - 127) / 2 = 31.5 mm. A table wider than the page
    // starts at 0 instead of left of the margin.
    double x = qMax(0.0, (kWidth - total) / 2); // the table sits in the middle
    ReportBand* header = QuickRep1->addBand(BandKind::ColumnHeader, kHeaderHeight);
    ReportBand* detail = QuickRep1->addBand(BandKind::Detail, kRowHeight);
    for (int i = 0; i < columns.size(); ++i) {
        const double w = mm(columns[i].px);
        m_left.append(x);
        const QString n = QString::number(i + 1);
        header->addBox(QStringLiteral("QRShapeH") + n, QRectF(x, 0, w, kHeaderHeight));
        header->addLabel(QStringLiteral("QRLabelH") + n, QRectF(x, 0, w, kHeaderHeight), columns[i].caption,
                         Qt::AlignCenter);
        detail->addBox(QStringLiteral("QRShapeD") + n, QRectF(x, 0, w, kRowHeight));
        detail->addField(QStringLiteral("QRDBText") + n, QRectF(x + kPad, 0, w - 2 * kPad, kRowHeight),
                         columns[i].field);
        // Advances by the full box width, so neighbouring boxes share an edge without a gap.
        x += w;
    }
}

void StatsListReport::addSummary(const QStringList& cells)
{
    ReportBand* summary = QuickRep1->addBand(BandKind::Summary, kRowHeight);
    // Stops at the shorter list: cells beyond the last column are dropped, and columns without a
    // cell get no box.
    for (int i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        const double w = mm(m_columns[i].px);
        const QString n = QString::number(i + 1);
        summary->addBox(QStringLiteral("QRShapeS") + n, QRectF(m_left[i], 0, w, kRowHeight));
        const QRectF inner(m_left[i] + kPad, 0, w - 2 * kPad, kRowHeight);
        // mid(4) removes the prefix, so sum:amount adds up the field amount; other texts are
        // printed as they stand.
        if (cells[i].startsWith(QLatin1String("sum:")))
            summary->addSum(QStringLiteral("QRExpr") + n, inner, cells[i].mid(4), Qt::AlignLeft | Qt::AlignVCenter);
        else
            summary->addLabel(QStringLiteral("QRLabelS") + n, inner, cells[i]);
    }
}

void StatsListReport::preview(TableSource* source)
{
    // The source is only passed on, so the caller must keep it alive while the preview runs.
    QuickRep1->setDataSource(source);
    QuickRep1->preview();
}
