#pragma once
// 学员上课批量登记: a whole class checked in at once. A course is chosen in
// the tree, its students who may attend today are listed, the operator ticks
// those present and records them.
#include "widgets/dbgrid.h"

#include <QDialog>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

class TxypldjForm : public QDialog {
    Q_OBJECT
public:
    explicit TxypldjForm(QWidget* parent = nullptr);

    // The tree of active courses and an empty class list.
    void prepare();

    QToolButton* SpeedButton1; // 上课登记
    QToolButton* SpeedButton2; // 退出
    QTreeWidget* TreeView1;
    DBGrid* DBGrid1; // 临时批量登记
    QMenu* PopupMenu1;
    QAction* N1; // 全部选中
    QAction* N2; // 全部取消

    // The course name chosen in the tree; empty when none.
    QString SelectedCourse;

public slots:
    void TreeView1Click();
    void DBGrid1CellClick(bool tickColumn);
    void N1Click();
    void N2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void FormClose();
};
