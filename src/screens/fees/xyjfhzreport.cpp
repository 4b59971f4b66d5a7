/*
 * Builds the printable list of payment records, with four money totals in a box below the rows.
 * ListReport turns the column table into the page bands and hands back its cells, and the summary
 * box is measured from those. The rows come from ADOQ_xyjfjl, bound once at the end of the
 * constructor, so a preview shows whatever that data set holds at the time.
 */
#include "screens/fees/xyjfhzreport.h"

#include "data/kelvradm.h"
#include "core/listreport.h"

TxyjfhzreportForm::TxyjfhzreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    auto s = [](const char16_t* t) { return QString::fromUtf16(t); };
    // Heading first, then field name. They differ for the debt, which is headed 欠款金额 but read from
    // 欠费金额, the field its total sums as well.
    const QList<ListReport::Column> columns = {
        {s(u"学员编号"), s(u"学员编号"), 80},
        {s(u"学员姓名"), s(u"学员姓名"), 80},
        {s(u"交费日期"), s(u"交费日期"), 120},
        {s(u"应付金额"), s(u"应付金额"), 60, true},
        {s(u"优惠金额"), s(u"优惠金额"), 60, true},
        {s(u"实收金额"), s(u"实收金额"), 60, true},
        {s(u"欠款金额"), s(u"欠费金额"), 60, true},
        {s(u"操作员"), s(u"操作员"), 70},
        {s(u"备注"), s(u"备注"), 125},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, caption(), columns);
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;

    // One box across the page holding the four totals side by side.
    ReportBand* sum = parts.summary;
    const double origin = parts.cells.first().left();
    const double width = parts.cells.last().right() - origin;
    const double height = parts.cells.first().height();
    sum->addBox(QStringLiteral("QRShapeS1"), QRectF(origin, 0, width, height));
    const QList<QPair<QString, QString>> totals = {
        {s(u"应付合计："), s(u"应付金额")},
        {s(u"优惠合计："), s(u"优惠金额")},
        {s(u"实收合计："), s(u"实收金额")},
        {s(u"欠款合计："), s(u"欠费金额")},
    };
    // With a width of 800 from origin 0, each total gets 200: the second has its label at 202 and
    // its sum from 220 to 396, 4 short of the third.
    const double quarter = width / 4;
    for (int i = 0; i < totals.size(); ++i) {
        const double x = origin + i * quarter;
        sum->addLabel(QStringLiteral("QRLabelS%1").arg(i + 1), QRectF(x + 2, 0, 18, height), totals[i].first);
        sum->addSum(QStringLiteral("QRExpr%1").arg(i + 1), QRectF(x + 20, 0, quarter - 24, height), totals[i].second,
                    Qt::AlignLeft | Qt::AlignVCenter);
    }
    QuickRep1->setDataSource(&kelvraDMForm->ADOQ_xyjfjl);
}
