/*
 * Builds the printed attendance totals once, three columns over ADODS_xyskhz with a closing row
 * that sums 上课次数.
 */
#include "screens/reports/xyskhzreport.h"

#include "core/listreport.h"
#include "data/kelvradm.h"

TxyskhzreportForm::TxyskhzreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    const QList<ListReport::Column> columns = {
        {QStringLiteral("学员编号"), QStringLiteral("学员编号"), 120},
        {QStringLiteral("学员姓名"), QStringLiteral("学员姓名"), 120},
        {QStringLiteral("上课次数"), QStringLiteral("上课次数"), 120},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, caption(), columns);
    // The statistics screen writes its period and the print time through these two pointers before
    // each preview().
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;
    // The sum keeps the name of its column.
    ListReport::addTotals(
        parts, {{QStringLiteral("合计栏："), {}}, {QStringLiteral("----"), {}}, {{}, QStringLiteral("上课次数")}}, 3);
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_xyskhz);
}
