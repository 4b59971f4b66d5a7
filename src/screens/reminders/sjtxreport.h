#pragma once
// 学员提醒查询: the reminder query's list as printed, with the query type and
// the moment printed. Printed even when the list is empty.
#include "core/report.h"

#include <QObject>

class TsjtxreportForm : public QObject {
    Q_OBJECT
public:
    explicit TsjtxreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员提醒查询"); }
    void preview();

    Report* QuickRep1;
    ReportBand* TitleBand1;
    ReportBand* ColumnHeaderBand1;
    ReportBand* DetailBand1;
    ReportLabel* QRLabel3; // the query type
    ReportLabel* QRLabel5; // the moment printed
};
