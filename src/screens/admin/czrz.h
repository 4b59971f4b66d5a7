#pragma once
// 操作日志: the audit trail, by date range, operator and student number;
// printed and exported as the other lists are.
#include "core/report.h"
#include "data/dataset.h"
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class TczrzForm : public QDialog {
    Q_OBJECT
public:
    explicit TczrzForm(QWidget* parent = nullptr);

    // The month so far, every operator, every student.
    void prepare();

    QDateEdit *DateEdit1, *DateEdit2;
    QComboBox* ComboBox1;                                    // 操作员: 全部 first
    QLineEdit* Edit1;                                        // 学员编号
    QPushButton* BitBtn1;                                    // 查询
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3; // 打印, 导出, 退出
    DBGrid* DBGrid1;

    Dataset ADOQ_czrz; // the rows shown
    Report* QuickRep1;
    ReportLabel* QRLabel4; // the dates shown
    ReportLabel* QRLabel5; // printed at

public slots:
    void BitBtn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void FormClose();

private:
    QString m_period; // the dates of the rows shown, as printed
};
