/*
 * Builds the arrears report once, at construction, and leaves it ready for preview(). The column
 * table drives both the layout and the totals row; the two label pointers stay open for the caller
 * to fill.
 */
#include "screens/fees/xyqfhzreport.h"

#include "data/kelvradm.h"
#include "core/listreport.h"

TxyqfhzreportForm::TxyqfhzreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    auto s = [](const char16_t* t) { return QString::fromUtf16(t); };
    const QList<ListReport::Column> columns = {
        {s(u"学员编号"), s(u"学员编号"), 80},       {s(u"学员姓名"), s(u"学员姓名"), 80},
        {s(u"移动电话"), s(u"移动电话"), 120},      {s(u"固定电话"), s(u"固定电话"), 120},
        {s(u"应付金额"), s(u"应付金额"), 80, true}, {s(u"实付金额"), s(u"实付金额"), 80, true},
        {s(u"优惠金额"), s(u"优惠金额"), 80, true}, {s(u"欠款金额"), s(u"欠款金额"), 75, true},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, caption(), columns);
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;

    // The totals row uses the column boxes: a caption, dashes under the
    // name and phones, the four sums under the amounts.
    const QString dashes = QStringLiteral("----");
    // One entry for each of the eight columns, in column order: fixed text or a field to sum.
    // Fields are taken by index, 4 to 7, so a column inserted before 应付金额 shifts the indexes and
    // needs its own entry here.
    ListReport::addTotals(parts, {{s(u"合计栏"), {}},
                                  {dashes, {}},
                                  {dashes, {}},
                                  {dashes, {}},
                                  {{}, columns[4].field},
                                  {{}, columns[5].field},
                                  {{}, columns[6].field},
                                  {{}, columns[7].field}});
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_xyqfjl);
}
