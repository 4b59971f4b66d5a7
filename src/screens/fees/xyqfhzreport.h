#pragma once
// 学员欠费记录: the arrears list shown on the payment records screen, with a
// totals row. The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxyqfhzreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyqfhzreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员欠费记录"); }
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
