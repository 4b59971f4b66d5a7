#include "screens/reports/xyzjskreport.h"

#include "data/kelvradm.h"

TxyzjskreportForm::TxyzjskreportForm(QObject* parent)
    : StatsListReport(QStringLiteral("学员最近上课"), QStringLiteral("学员最后一次上课明细"), QStringLiteral("统计日期："),
                      {{QStringLiteral("学员编号"), 100, QStringLiteral("学员编号")},
                       {QStringLiteral("学员姓名"), 100, QStringLiteral("学员姓名")},
                       {QStringLiteral("最后一次上课"), 150, QStringLiteral("最后一次上课")},
                       {QStringLiteral("移动电话"), 100, QStringLiteral("移动电话")},
                       {QStringLiteral("固定电话"), 100, QStringLiteral("固定电话")},
                       {QStringLiteral("联系地址"), 160, QStringLiteral("联系地址")}},
                      parent)
{
}

void TxyzjskreportForm::preview() { StatsListReport::preview(&kelvraDMForm->ADODS_xyzjsk); }
