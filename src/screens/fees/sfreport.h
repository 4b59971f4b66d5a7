#pragma once
// 培训学校收据: the receipt of a course payment, on a 210 x 143 mm slip.
// Its lines are the courses of 临时交费课程 as the sale left them.
#include "core/report.h"
#include "rules/fees/receipts.h"

#include <QObject>

class TsfreportForm : public QObject {
    Q_OBJECT
public:
    explicit TsfreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("培训学校收据"); }

    // The receipt operation: title from the school's name, the receipt's
    // number, the student, how and when they paid, the summary line and the
    // operator; the lines are read from 临时交费课程 (a reprint fills it from
    // the stored lines first, and says 补打). Returns when the preview is
    // closed.
    void printReceipt(const Receipts::Receipt& receipt, bool reprint = false);
    void preview();

    Report* QuickRep1;
    ReportLabel* QRLabel1;  // title: school name + 收据
    ReportLabel* QRLabel18; // 补打 on a reprint, empty otherwise
    ReportLabel* QRLabel15; // 收据号：2026-000001 (empty without a number)
    ReportLabel* QRLabel17; // 学员编号
    ReportLabel* QRLabel4;  // 学员姓名
    ReportLabel* QRLabel20; // 交费方式
    ReportLabel* QRLabel5;  // 报名时间
    ReportLabel* QRLabel12; // summary line
    ReportLabel* QRLabel14; // 经办人
};
