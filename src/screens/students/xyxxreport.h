#pragma once
// 学员信息表: the roster list as printed, one ruled line per student shown.
// The roster hands it its list (filter and order as shown), then calls preview().
#include "core/report.h"

#include <QObject>

class TxyxxreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyxxreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员信息表"); }
    void preview();

    Report* QuickRep1;
    ReportBand* TitleBand1;
    ReportBand* ColumnHeaderBand1;
    ReportBand* DetailBand1;
};
