/*
 * Supplies the course tree and the splitter that pairs it with a tickable student list. fill
 * builds one root with the active courses below it, and courseOf turns a clicked node back into a
 * course name. CourseTreeList creates the widgets and opens the menu, but leaves the tick actions
 * for its owner to connect.
 */
#include "screens/courses/coursetree.h"

#include "data/kelvradm.h"
#include "widgets/dbgrid.h"
#include "widgets/formkit.h"

#include <QGroupBox>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace CourseTree {

QString rootText() { return QStringLiteral("所有课程"); }

// Borrows the shared ADODS_list and replaces its query, so a caller must not be partway through
// reading that dataset. It is closed again before the names are returned.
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
    QIcon icon = Kit::standardIcon(QStyle::SP_DirClosedIcon);
    icon.addPixmap(Kit::standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    // Deletes the old nodes, so no pointer to one may be kept across a refill. The root is added
    // even when no course is active.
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
    // The root is told by its lack of a parent, not by its text; a null node, when nothing is
    // current, also gives an empty name.
    if (!node || !node->parent())
        return {};
    return node->text(0);
}

} // namespace CourseTree

CourseTreeList::CourseTreeList(QWidget* parent, TableSource* list, std::span<const int> widths, int listWidth)
    : QSplitter(Qt::Horizontal, parent)
{
    auto* courses = new QGroupBox(QStringLiteral("课程信息"), this);
    tree = new QTreeWidget(courses);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(courses))->addWidget(tree);

    auto* students = new QGroupBox(QStringLiteral("学员信息(右击鼠标全部选择)"), this);
    grid = Kit::grid(students, "DBGrid1", list, widths, GridVariant::C);
    (new QVBoxLayout(students))->addWidget(grid);
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    tickAll = popup->addAction(QStringLiteral("全部选中"));
    tickAll->setObjectName(QStringLiteral("N1"));
    untickAll = popup->addAction(QStringLiteral("全部取消"));
    untickAll->setObjectName(QStringLiteral("N2"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->popup(grid->viewport()->mapToGlobal(at)); });

    addWidget(courses);
    addWidget(students);
    // Pane 1 is the student list: it takes the extra width when the window grows, and the tree
    // keeps its own.
    setStretchFactor(1, 1);
    setSizes({180, listWidth});
}
