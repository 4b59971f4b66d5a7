#include "screens/reports/xyskmxreport.h"

#include "data/kelvradm.h"

TxyskmxreportForm::TxyskmxreportForm(QObject* parent)
    : StatsListReport(QStringLiteral("学员上课明细"), QStringLiteral("学员上课明细"), QStringLiteral("统计日期："),
                      {{QStringLiteral("学员编号"), 100, QStringLiteral("学员编号")},
                       {QStringLiteral("学员姓名"), 100, QStringLiteral("学员姓名")},
                       {QStringLiteral("登记时间"), 150, QStringLiteral("登记时间")},
                       {QStringLiteral("课程编号"), 90, QStringLiteral("课程编号")},
                       {QStringLiteral("课程名称"), 120, QStringLiteral("课程名称")}},
                      parent)
{
}

void TxyskmxreportForm::preview() { StatsListReport::preview(&kelvraDMForm->ADODS_xyskdj); }
