#pragma once
// The course tree batch payment and batch check-in choose a class in: the
// root 所有课程 over one node per active course, named as the catalogue
// names it (two courses of one name give two nodes of that name).
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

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
