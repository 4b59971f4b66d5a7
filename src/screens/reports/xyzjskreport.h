#pragma once
// The printed list of students who have not come for a while.
#include "screens/reports/statsreport.h"

class TxyzjskreportForm : public StatsListReport {
    Q_OBJECT
public:
    explicit TxyzjskreportForm(QObject* parent = nullptr);
    // Prints kelvraDMForm->ADODS_xyzjsk as filtered on screen.
    void preview();
};
