#pragma once
// 课程设置: the course catalogue list with add, edit and delete.
#include "widgets/dbgrid.h"

#include <QDialog>
#include <QToolButton>

class TkcszForm : public QDialog {
    Q_OBJECT
public:
    explicit TkcszForm(QWidget* parent = nullptr);

    QToolButton* SpeedButton1; // 增加课程
    QToolButton* SpeedButton2; // 修改课程
    QToolButton* SpeedButton3; // 删除课程
    QToolButton* SpeedButton4; // 退出
    DBGrid* DBGrid1;

    // Opens the catalogue for the list (the main window's entry, after its gate).
    void prepare();

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void DBGrid1DblClick();

protected:
    void done(int result) override;
};
