#include "screens/fees/sfreport.h"

#include "rules/admin/schoolinfo.h"
#include "data/kelvradm.h"
#include "core/clock.h"

namespace {

constexpr double kBandWidth = 150;
// Column edges in px; 培训课程 is twice as wide as the other five columns.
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

    ReportBand* title = QuickRep1->addBand(BandKind::Title, mm(70));
    QRLabel1 = title->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, kBandWidth, mm(30)),
                               QStringLiteral("某某培训学校收据"), Qt::AlignCenter);
    QFont heading = Report::pointFont(QStringLiteral("华文中宋"), 14);
    heading.setBold(true);
    QRLabel1->setFont(heading);
    const double line = mm(40);
    title->addLabel(QStringLiteral("QRLabel2"), QRectF(0, line, mm(64), mm(20)), QStringLiteral("学员姓名："));
    QRLabel4 = title->addLabel(QStringLiteral("QRLabel4"), QRectF(mm(64), line, mm(200), mm(20)));
    title->addLabel(QStringLiteral("QRLabel3"), QRectF(mm(300), line, mm(64), mm(20)), QStringLiteral("报名时间："));
    QRLabel5 = title->addLabel(QStringLiteral("QRLabel5"), QRectF(mm(364), line, mm(196), mm(20)));

    ReportBand* header = QuickRep1->addBand(BandKind::ColumnHeader, mm(25));
    ReportBand* detail = QuickRep1->addBand(BandKind::Detail, mm(25));
    const QString captions[] = {QStringLiteral("培训课程"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                                QStringLiteral("次数"),     QStringLiteral("课时"),     QStringLiteral("金额")};
    const QString fields[] = {QStringLiteral("课程名称"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                              QStringLiteral("次数"),     QStringLiteral("课时"),     QStringLiteral("金额")};
    for (int c = 0; c < 6; ++c) {
        const QRectF cell(mm(kColumns[c]), 0, mm(kColumns[c + 1] - kColumns[c]), mm(25));
        header->addBox(QStringLiteral("QRShape%1").arg(c + 1), cell);
        header->addLabel(QStringLiteral("QRLabel%1").arg(c + 6), cell, captions[c], Qt::AlignCenter);
        detail->addBox(QStringLiteral("QRShape%1").arg(c + 7), cell);
        detail->addField(QStringLiteral("QRDBText%1").arg(c + 1), cell.adjusted(1, 0, -1, 0), fields[c],
                         c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }

    ReportBand* summary = QuickRep1->addBand(BandKind::Summary, mm(50));
    const QRectF box(0, 0, mm(560), mm(25));
    summary->addBox(QStringLiteral("QRShape13"), box);
    QRLabel12 = summary->addLabel(QStringLiteral("QRLabel12"), box.adjusted(1, 0, -1, 0));
    summary->addLabel(QStringLiteral("QRLabel13"), QRectF(mm(400), mm(28), mm(60), mm(20)), QStringLiteral("经办人："));
    QRLabel14 = summary->addLabel(QStringLiteral("QRLabel14"), QRectF(mm(460), mm(28), mm(100), mm(20)));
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
