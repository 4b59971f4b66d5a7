#pragma once
// The printed check-in details of the attendance statistics.
#include "screens/reports/statsreport.h"

class TxyskmxreportForm : public StatsListReport {
    Q_OBJECT
public:
    explicit TxyskmxreportForm(QObject* parent = nullptr);
    // Prints kelvraDMForm->ADODS_xyskdj (the check-ins listed) as filtered on screen.
    void preview();
};
