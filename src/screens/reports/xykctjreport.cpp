#include "screens/reports/xykctjreport.h"

#include "data/kelvradm.h"

TxykctjreportForm::TxykctjreportForm(QObject* parent)
    : StatsListReport(QStringLiteral("学员课程报表"), QStringLiteral("学员课程管理"), QStringLiteral("报名时间："),
                      {{QStringLiteral("学员编号"), 60, QStringLiteral("学员编号")},
                       {QStringLiteral("学员姓名"), 60, QStringLiteral("学员姓名")},
                       {QStringLiteral("报名时间"), 120, QStringLiteral("报名时间")},
                       {QStringLiteral("所报课程"), 100, QStringLiteral("课程名称")},
                       {QStringLiteral("课时"), 50, QStringLiteral("课时")},
                       {QStringLiteral("开课时间"), 70, QStringLiteral("开课时间")},
                       {QStringLiteral("结束时间"), 70, QStringLiteral("结束时间")},
                       {QStringLiteral("次数"), 50, QStringLiteral("有效次数")},
                       {QStringLiteral("备注信息"), 130, QStringLiteral("备注")}},
                      parent)
{
}

void TxykctjreportForm::preview() { StatsListReport::preview(&kelvraDMForm->ADODS_xykctj); }
