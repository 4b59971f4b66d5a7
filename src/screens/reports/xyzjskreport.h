#pragma once
// The printed list of students who have not come for a while.
// The screen sets the period and print time, then previews.
#include "core/report.h"

#include <QObject>

class TxyzjskreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyzjskreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员最近上课"); }
    // Prints kelvraDMForm->ADODS_xyzjsk as filtered on screen.
    void preview() { QuickRep1->preview(); }

    Report* QuickRep1;
    ReportLabel* QRLabel4; // period
    ReportLabel* QRLabel5; // printed at
};
