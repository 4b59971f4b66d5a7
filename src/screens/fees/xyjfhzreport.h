#pragma once
// 学员交费记录: the payment records shown on the payment records screen, with
// their totals. The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxyjfhzreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyjfhzreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员交费记录"); }
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
