#pragma once
// The printed attendance totals, with their sum.
#include "screens/reports/statsreport.h"

class TxyskhzreportForm : public StatsListReport {
    Q_OBJECT
public:
    explicit TxyskhzreportForm(QObject* parent = nullptr);
    // Prints kelvraDMForm->ADODS_xyskhz as filtered on screen.
    void preview();
};
