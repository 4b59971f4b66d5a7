#pragma once
// The course tree batch payment and batch check-in choose a class in: the
// root 所有课程 over one node per active course, named as the catalogue
// names it (two courses of one name give two nodes of that name).
#include <QSplitter>
#include <QStringList>

#include <span>

class DBGrid;
class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TableSource;

namespace CourseTree {

QString rootText(); // 所有课程
// The names of the active courses, in the catalogue's stored order.
QStringList activeNames();
// Clears the tree and fills it; the root is expanded.
void fill(QTreeWidget* tree);
// The course name of a node; empty for the root (with or without courses
// under it) and for no node.
QString courseOf(const QTreeWidgetItem* node);

} // namespace CourseTree

// Both batch screens' body: the course tree (课程信息) beside the students'
// tickable list (学员信息), whose right click offers 全部选中 and 全部取消.
// The controls carry the names both screens give them: TreeView1, DBGrid1,
// PopupMenu1, N1, N2. The screen binds their handlers.
class CourseTreeList : public QSplitter {
    Q_OBJECT
public:
    // listWidth: the list's starting width beside the tree's 180.
    CourseTreeList(QWidget* parent, TableSource* list, std::span<const int> widths, int listWidth);

    QTreeWidget* tree;
    DBGrid* grid;
    QMenu* popup;
    QAction* tickAll;   // 全部选中
    QAction* untickAll; // 全部取消
};
