#pragma once
// 学员交费管理: the payment records of a period and, on a second tab, the
// students whose payments in that period leave a balance. The hub of the fee
// screens: payment, refund and batch payment open from its toolbar.
#include "rules/fees/arrears.h"
#include "widgets/dbgrid.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

class TxyjfForm : public QDialog {
    Q_OBJECT
public:
    explicit TxyjfForm(QWidget* parent = nullptr);

    // Today's records and arrears, first tab (both main-window entries).
    void prepare();
    // The period the lists show.
    const Arrears::Period& shownPeriod() const { return m_period; }

    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton7, *SpeedButton4, *SpeedButton6, *SpeedButton5;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QDateEdit *DateEdit1, *DateEdit2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QTabWidget* PageControl1;
    DBGrid* DBGrid1; // 学员交费记录
    DBGrid* DBGrid2; // 学员欠费记录

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    // 补打收据: the receipt of the current payment record again, from its
    // stored lines, with its number and marked 补打.
    void SpeedButton7Click();
    void SpeedButton4Click();
    void SpeedButton6Click();
    void SpeedButton5Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void BitBtn1Click();
    void FormClose();

private:
    void showPeriod(const Arrears::Period& period, const QString& typed);

    Arrears::Period m_period; // what the lists show
    QString m_typed;
    bool m_shown = false;
};
