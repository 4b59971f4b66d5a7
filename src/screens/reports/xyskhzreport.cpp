#include "screens/reports/xyskhzreport.h"

#include "data/kelvradm.h"

TxyskhzreportForm::TxyskhzreportForm(QObject* parent)
    : StatsListReport(QStringLiteral("学员上课汇总"), QStringLiteral("学员上课汇总"), QStringLiteral("统计日期："),
                      {{QStringLiteral("学员编号"), 120, QStringLiteral("学员编号")},
                       {QStringLiteral("学员姓名"), 120, QStringLiteral("学员姓名")},
                       {QStringLiteral("上课次数"), 120, QStringLiteral("上课次数")}},
                      parent)
{
    addSummary({QStringLiteral("合计栏："), QStringLiteral("----"), QStringLiteral("sum:上课次数")});
}

void TxyskhzreportForm::preview() { StatsListReport::preview(&kelvraDMForm->ADODS_xyskhz); }
