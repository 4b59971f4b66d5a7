#include "screens/courses/coursetree.h"

#include "data/kelvradm.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace CourseTree {

QString rootText() { return QStringLiteral("所有课程"); }

QStringList activeNames()
{
    Dataset& list = kelvraDMForm->ADODS_list;
    list.openSql(QStringLiteral("select [课程名称],[课程状态] from [课程设置]"));
    QStringList names;
    for (list.first(); !list.eof(); list.next())
        if (list.asString(QStringLiteral("课程状态")) == QStringLiteral("正常"))
            names << list.asString(QStringLiteral("课程名称"));
    list.close();
    return names;
}

void fill(QTreeWidget* tree)
{
    // Picture 0 for a node, picture 1 while it is selected.
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    icon.addPixmap(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {rootText()});
    root->setIcon(0, icon);
    for (const QString& name : activeNames()) {
        auto* node = new QTreeWidgetItem(root, {name});
        node->setIcon(0, icon);
    }
    root->setExpanded(true);
}

QString courseOf(const QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return {};
    return node->text(0);
}

} // namespace CourseTree
