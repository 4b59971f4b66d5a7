/*
 * Lays out a printed student list once, in the constructor, and ties it to the ADODS_xyzjsk
 * dataset; later previews reuse that layout.
 */
#include "screens/reports/xyzjskreport.h"

#include "core/listreport.h"
#include "data/kelvradm.h"

TxyzjskreportForm::TxyzjskreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    const QList<ListReport::Column> columns = {
        {QStringLiteral("学员编号"), QStringLiteral("学员编号"), 100},
        {QStringLiteral("学员姓名"), QStringLiteral("学员姓名"), 100},
        {QStringLiteral("最后一次上课"), QStringLiteral("最后一次上课"), 150},
        {QStringLiteral("移动电话"), QStringLiteral("移动电话"), 100},
        {QStringLiteral("固定电话"), QStringLiteral("固定电话"), 100},
        {QStringLiteral("联系地址"), QStringLiteral("联系地址"), 160, false, true},
    };
    // build hands back the labels whose text changes between printings; they are kept as members
    // so the caller can fill them before preview.
    const ListReport::Parts parts = ListReport::build(QuickRep1, QStringLiteral("学员最后一次上课明细"), columns);
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_xyzjsk);
}
