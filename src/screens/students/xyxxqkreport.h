#pragma once
// The study-record sheet of one student, printed from the student panel: a
// ruled table of the panel's fields and the free-text study record on a half
// A4 page. The panel sets the value labels, then calls preview().
#include "core/report.h"

#include <QObject>

class TxyxxqkreportForm : public QObject {
    Q_OBJECT
public:
    explicit TxyxxqkreportForm(QObject* parent = nullptr);

    QString caption() const { return QStringLiteral("学员学习情况"); }
    void preview();

    Report* QuickRep1;
    ReportBand* TitleBand1;
    ReportLabel* QRLabel17; // 学员编号
    ReportLabel* QRLabel18; // 学员姓名
    ReportLabel* QRLabel19; // 学员性别
    ReportLabel* QRLabel20; // 证件号码
    ReportLabel* QRLabel21; // 学员状态
    ReportLabel* QRLabel22; // 入学时间
    ReportLabel* QRLabel23; // 上课次数
    ReportLabel* QRLabel24; // 欠费金额
    ReportLabel* QRLabel25; // 联系电话
    ReportLabel* QRLabel26; // 联系地址
    ReportLabel* QRLabel27; // 其它信息
    ReportLabel* QRLabel28; // 学习情况
};
