/*
 * Builds the printed enrolment list once, over the same ADODS_xykctj that the course screen
 * filters, so a preview prints the rows last queried there.
 */
#include "screens/reports/xykctjreport.h"

#include "core/listreport.h"
#include "data/kelvradm.h"

// caption() reads no member, so it can be called here before QuickRep1 has a value.
TxykctjreportForm::TxykctjreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    const QList<ListReport::Column> columns = {
        {QStringLiteral("学员编号"), QStringLiteral("学员编号"), 60},
        {QStringLiteral("学员姓名"), QStringLiteral("学员姓名"), 60},
        {QStringLiteral("报名时间"), QStringLiteral("报名时间"), 120},
        {QStringLiteral("所报课程"), QStringLiteral("课程名称"), 100},
        {QStringLiteral("课时"), QStringLiteral("课时"), 50},
        {QStringLiteral("开课时间"), QStringLiteral("开课时间"), 70},
        {QStringLiteral("结束时间"), QStringLiteral("结束时间"), 70},
        {QStringLiteral("次数"), QStringLiteral("有效次数"), 50},
        {QStringLiteral("备注信息"), QStringLiteral("备注"), 130},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, QStringLiteral("学员课程管理"), columns,
                                                      QStringLiteral("报名时间："));
    // Kept so that TxykctjForm can write the period and the time before it calls preview().
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_xykctj);
}
