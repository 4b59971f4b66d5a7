#pragma once
// The printed attendance totals, with their sum.
// The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxyskhzreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyskhzreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员上课汇总"); }
    // Prints kelvraDMForm->ADODS_xyskhz as filtered on screen.
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
