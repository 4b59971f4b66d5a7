#pragma once
// The printed list of enrolments of the course statistics.
// The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxykctjreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxykctjreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员课程报表"); }
    // Prints kelvraDMForm->ADODS_xykctj as filtered on screen.
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
