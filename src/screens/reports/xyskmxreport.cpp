/*
 * Builds the printed check-in list once, five columns over ADODS_xyskdj, the dataset that the
 * details tab filters.
 */
#include "screens/reports/xyskmxreport.h"

#include "core/listreport.h"
#include "data/kelvradm.h"

TxyskmxreportForm::TxyskmxreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    const QList<ListReport::Column> columns = {
        {QStringLiteral("学员编号"), QStringLiteral("学员编号"), 100},
        {QStringLiteral("学员姓名"), QStringLiteral("学员姓名"), 100},
        {QStringLiteral("登记时间"), QStringLiteral("登记时间"), 150},
        {QStringLiteral("课程编号"), QStringLiteral("课程编号"), 90},
        {QStringLiteral("课程名称"), QStringLiteral("课程名称"), 120},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, caption(), columns);
    // Both labels belong to the built layout; the pointers let the statistics screen fill them in
    // before each preview().
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_xyskdj);
}
