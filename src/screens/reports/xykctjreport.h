#pragma once
// The printed list of enrolments of the course statistics.
#include "screens/reports/statsreport.h"

class TxykctjreportForm : public StatsListReport {
    Q_OBJECT
public:
    explicit TxykctjreportForm(QObject* parent = nullptr);
    // Prints kelvraDMForm->ADODS_xykctj as filtered on screen.
    void preview();
};
