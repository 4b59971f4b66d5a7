#include "screens/fees/sfreport.h"

#include "rules/admin/schoolinfo.h"
#include "data/kelvradm.h"
#include "core/clock.h"

namespace {

// The slip was laid out in screen pixels at 96 dpi.
constexpr double px(double pixels) { return pixels * 25.4 / 96.0; }
constexpr double kBandWidth = 150;
// 培训课程 is twice as wide as the other five columns.
constexpr double kColumns[] = {0, 160, 240, 320, 400, 480, 560};

} // namespace


TsfreportForm::TsfreportForm(QObject* parent)
    : QObject(parent),
      QuickRep1(new Report(caption(), this))
{
    QuickRep1->setPageSizeMm(210, 143);
    QuickRep1->setMargins(QMarginsF(30, 10, 30, 10));
    QuickRep1->setFont(Report::pointFont(QStringLiteral("宋体"), 9));
    QuickRep1->setDataSource(&kelvraDMForm->ADODS_tmpjfkc);

    ReportBand* title = QuickRep1->addBand(BandKind::Title, px(70));
    QRLabel1 = title->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, kBandWidth, px(30)),
                               QStringLiteral("某某培训学校收据"), Qt::AlignCenter);
    QFont heading = Report::pointFont(QStringLiteral("华文中宋"), 14);
    heading.setBold(true);
    QRLabel1->setFont(heading);
    const double line = px(40);
    title->addLabel(QStringLiteral("QRLabel2"), QRectF(0, line, px(64), px(20)), QStringLiteral("学员姓名："));
    QRLabel4 = title->addLabel(QStringLiteral("QRLabel4"), QRectF(px(64), line, px(200), px(20)));
    title->addLabel(QStringLiteral("QRLabel3"), QRectF(px(300), line, px(64), px(20)), QStringLiteral("报名时间："));
    QRLabel5 = title->addLabel(QStringLiteral("QRLabel5"), QRectF(px(364), line, px(196), px(20)));

    ReportBand* header = QuickRep1->addBand(BandKind::ColumnHeader, px(25));
    ReportBand* detail = QuickRep1->addBand(BandKind::Detail, px(25));
    const QString captions[] = {QStringLiteral("培训课程"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                                QStringLiteral("次数"), QStringLiteral("课时"), QStringLiteral("金额")};
    const QString fields[] = {QStringLiteral("课程名称"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                              QStringLiteral("次数"), QStringLiteral("课时"), QStringLiteral("金额")};
    for (int c = 0; c < 6; ++c) {
        const QRectF cell(px(kColumns[c]), 0, px(kColumns[c + 1] - kColumns[c]), px(25));
        header->addBox(QStringLiteral("QRShape%1").arg(c + 1), cell);
        header->addLabel(QStringLiteral("QRLabel%1").arg(c + 6), cell, captions[c], Qt::AlignCenter);
        detail->addBox(QStringLiteral("QRShape%1").arg(c + 7), cell);
        detail->addField(QStringLiteral("QRDBText%1").arg(c + 1), cell.adjusted(1, 0, -1, 0), fields[c],
                         c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }

    ReportBand* summary = QuickRep1->addBand(BandKind::Summary, px(50));
    const QRectF box(0, 0, px(560), px(25));
    summary->addBox(QStringLiteral("QRShape13"), box);
    QRLabel12 = summary->addLabel(QStringLiteral("QRLabel12"), box.adjusted(1, 0, -1, 0));
    summary->addLabel(QStringLiteral("QRLabel13"), QRectF(px(400), px(28), px(60), px(20)), QStringLiteral("经办人："));
    QRLabel14 = summary->addLabel(QStringLiteral("QRLabel14"), QRectF(px(460), px(28), px(100), px(20)));
}

void TsfreportForm::printReceipt(const QString& studentName, const QString& summaryLine, const QString& operatorName)
{
    QRLabel1->setText(readSchoolInfo().name + QStringLiteral("收据"));
    QRLabel4->setText(studentName);
    QRLabel5->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QRLabel12->setText(summaryLine);
    QRLabel14->setText(operatorName);
    Dataset& lines = kelvraDMForm->ADODS_tmpjfkc;
    lines.close();
    lines.open();
    preview();
}

void TsfreportForm::preview() { QuickRep1->preview(); }
