/*
 * Lays out the receipt of a course payment and shows it in a preview. The constructor builds the
 * bands once and keeps pointers to the labels that vary; printReceipt() writes one receipt into
 * them and reopens the shared dataset ADODS_tmpjfkc, whose rows feed the detail band. The labels
 * live on between receipts, so each varying one has to be set on each call, even to an empty text.
 */
#include "screens/fees/sfreport.h"

#include "rules/admin/schoolinfo.h"
#include "data/kelvradm.h"
#include "core/clock.h"

namespace {

// The page width of 210 less the left and right margins of 30 each. It is used as it stands, while
// the pixel measures go through mm().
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

    // Two lines under the title: who paid, and how, when and which receipt.
    ReportBand* title = QuickRep1->addBand(BandKind::Title, mm(90));
    QRLabel1 = title->addLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, kBandWidth, mm(30)),
                               QStringLiteral("某某培训学校收据"), Qt::AlignCenter);
    QFont heading = Report::pointFont(QStringLiteral("华文中宋"), 14);
    heading.setBold(true);
    QRLabel1->setFont(heading);
    // Shares the top left corner with the title, whose text is centred over the full width; it is
    // blank except on a reprint.
    QRLabel18 = title->addLabel(QStringLiteral("QRLabel18"), QRectF(0, 0, mm(80), mm(20)));
    QFont marked = Report::pointFont(QStringLiteral("宋体"), 12);
    marked.setBold(true);
    QRLabel18->setFont(marked);
    // Captions are 64 px wide and each value starts where its caption ends: 190 + 64 = 254 for the
    // name, 390 + 64 = 454 for the method. The last value ends at 454 + 106 = 560, the table's
    // right edge.
    const double line = mm(40);
    title->addLabel(QStringLiteral("QRLabel16"), QRectF(0, line, mm(64), mm(20)), QStringLiteral("学员编号："));
    QRLabel17 = title->addLabel(QStringLiteral("QRLabel17"), QRectF(mm(64), line, mm(120), mm(20)));
    title->addLabel(QStringLiteral("QRLabel2"), QRectF(mm(190), line, mm(64), mm(20)), QStringLiteral("学员姓名："));
    QRLabel4 = title->addLabel(QStringLiteral("QRLabel4"), QRectF(mm(254), line, mm(130), mm(20)));
    title->addLabel(QStringLiteral("QRLabel19"), QRectF(mm(390), line, mm(64), mm(20)), QStringLiteral("交费方式："));
    QRLabel20 = title->addLabel(QStringLiteral("QRLabel20"), QRectF(mm(454), line, mm(106), mm(20)));
    // The first line ends at 40 + 20 = 60, so 5 px stay free, and this one ends at 85 inside the
    // 90 px band.
    const double second = mm(65);
    title->addLabel(QStringLiteral("QRLabel3"), QRectF(0, second, mm(64), mm(20)), QStringLiteral("报名时间："));
    QRLabel5 = title->addLabel(QStringLiteral("QRLabel5"), QRectF(mm(64), second, mm(226), mm(20)));
    QRLabel15 = title->addLabel(QStringLiteral("QRLabel15"), QRectF(mm(300), second, mm(260), mm(20)), QString(),
                                Qt::AlignRight | Qt::AlignVCenter);

    ReportBand* header = QuickRep1->addBand(BandKind::ColumnHeader, mm(25));
    ReportBand* detail = QuickRep1->addBand(BandKind::Detail, mm(25));
    const QString captions[] = {QStringLiteral("培训课程"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                                QStringLiteral("次数"),     QStringLiteral("课时"),     QStringLiteral("金额")};
    // These are the dataset's field names. They match the captions except for the first column, so
    // a caption can be reworded without touching its field.
    const QString fields[] = {QStringLiteral("课程名称"), QStringLiteral("开课时间"), QStringLiteral("结束时间"),
                              QStringLiteral("次数"),     QStringLiteral("课时"),     QStringLiteral("金额")};
    for (int c = 0; c < 6; ++c) {
        // Column c lies between edges c and c + 1: column 0 is 160 px wide, column 1 runs from 160
        // to 240. Seven edges therefore serve six columns.
        const QRectF cell(mm(kColumns[c]), 0, mm(kColumns[c + 1] - kColumns[c]), mm(25));
        // The names run on across the bands: header boxes are 1 to 6, detail boxes 7 to 12, and
        // the summary's box is 13.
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

void TsfreportForm::printReceipt(const Receipts::Receipt& r, bool reprint)
{
    // Must come before the dataset is reopened below, or the preview would show the lines of some
    // other payment. A first print uses the lines already in the table.
    if (reprint)
        Receipts::showLines(r.lines);
    QRLabel1->setText(readSchoolInfo().name + QStringLiteral("收据"));
    QRLabel18->setText(reprint ? QStringLiteral("补打") : QString());
    QRLabel15->setText(r.number.isEmpty() ? QString() : QStringLiteral("收据号：") + r.number);
    QRLabel17->setText(r.studentNo);
    QRLabel4->setText(r.studentName);
    QRLabel20->setText(r.method);
    QRLabel5->setText(r.paidAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QRLabel12->setText(r.summary);
    QRLabel14->setText(r.operatorName);
    Dataset& lines = kelvraDMForm->ADODS_tmpjfkc;
    lines.close();
    lines.open();
    preview();
}

void TsfreportForm::preview() { QuickRep1->preview(); }
