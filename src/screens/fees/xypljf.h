#pragma once
// 学员批量交费: the students of a batch payment. A course tree narrows the
// list of active students; the operator ticks students and goes on to the
// courses and amounts (TpljfForm).
#include "widgets/dbgrid.h"

#include <QDialog>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

class TxypljfForm : public QDialog {
    Q_OBJECT
public:
    explicit TxypljfForm(QWidget* parent = nullptr);

    // The tree of active courses and every active student, unticked.
    void prepare();

    QToolButton* SpeedButton1; // 学员交费
    QToolButton* SpeedButton2; // 退出
    QTreeWidget* TreeView1;
    DBGrid* DBGrid1; // 临时交费名单
    QMenu* PopupMenu1;
    QAction* N1; // 全部选中
    QAction* N2; // 全部取消

public slots:
    void TreeView1Click();
    void DBGrid1CellClick(bool tickColumn);
    void N1Click();
    void N2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void FormClose();
};
