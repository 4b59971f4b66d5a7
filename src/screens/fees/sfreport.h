#pragma once
// 培训学校收据: the receipt of a course payment, on a 210 x 143 mm slip.
// Its lines are the courses of 临时交费课程 as the sale left them.
#include "core/report.h"

#include <QObject>

class TsfreportForm : public QObject {
    Q_OBJECT
public:
    explicit TsfreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("培训学校收据"); }

    // The receipt operation: title from the school's name, the student, now,
    // the summary line and the operator; the lines are read from the file.
    // Returns when the preview is closed.
    void printReceipt(const QString& studentName, const QString& summaryLine, const QString& operatorName);
    void preview();

    Report* QuickRep1;
    ReportLabel* QRLabel1;  // title: school name + 收据
    ReportLabel* QRLabel4;  // 学员姓名
    ReportLabel* QRLabel5;  // 报名时间
    ReportLabel* QRLabel12; // summary line
    ReportLabel* QRLabel14; // 经办人
};
