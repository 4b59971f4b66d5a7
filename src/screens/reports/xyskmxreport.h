#pragma once
// The printed check-in details of the attendance statistics.
// The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxyskmxreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyskmxreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员上课明细"); }
    // Prints kelvraDMForm->ADODS_xyskdj (the check-ins listed) as filtered on screen.
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
