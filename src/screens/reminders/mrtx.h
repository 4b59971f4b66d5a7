#pragma once
// 每日提醒: today's coming birthdays and due reminders, shown after login
// when the settings ask for it and from the toolbar on demand.
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

class TmrtxForm : public QDialog {
    Q_OBJECT
public:
    explicit TmrtxForm(QWidget* parent = nullptr);

    QLabel* Image1; // blinks on the grey strip
    QTimer* Timer1;
    QTabWidget* PageControl1;
    DBGrid* DBGrid1;      // 学员生日提醒
    DBGrid* DBGrid2;      // 事件提醒
    DBGrid* DBGrid3;      // 续费提醒
    QLabel* BackupLabel;  // how long ago the last backup was, when too long
    QCheckBox* CheckBox1; // 软件每次运行提示
    QPushButton* BitBtn1; // 关闭

    // After login: builds and shows the lists (birthdays, due reminders,
    // renewals) when 启动提醒 is on, and only when one of them has a row.
    void runAtLogin();
    // The toolbar's 每日提醒: always builds and shows them.
    void runOnDemand();

public slots:
    void Timer1Timer();
    void FormClose();

    void done(int r) override;

private:
    // Builds the lists for today and the backup line; true when any of them
    // has something to say.
    bool build(int days);
    void showLists(bool showAtStart);
};
