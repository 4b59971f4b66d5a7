/*
 * Lets the operator pick an existing folder from a tree of the file system. The tree's current
 * index is the only record of the choice: select sets it from a path, clicks move it, and
 * selectedPath turns it back into a path. An accepted dialog has a folder selected, because
 * BitBtn1Click refuses to close without one.
 */
#include "screens/admin/selectdirecory.h"

#include "widgets/formkit.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A right click selects the folder under it too.
class RightClickSelects : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            // The filter sits on the viewport, so the view is the watched object's parent, and the
            // event's position is already in the coordinates indexAt expects. A press on empty
            // space gives an invalid index and keeps the selection.
            auto* view = qobject_cast<QTreeView*>(watched->parent());
            const QModelIndex at = view ? view->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint())
                                        : QModelIndex();
            if (at.isValid())
                view->setCurrentIndex(at);
        }
        // False lets the press go on to the tree as usual.
        return false;
    }
};
} // namespace

TselctdirectoryForm::TselctdirectoryForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("selctdirectoryForm"));
    setWindowTitle(QStringLiteral("硬盘备份路径选择"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders->setRootPath(QDir::rootPath());
    GroupBox1 = new QGroupBox(QStringLiteral("选择路径"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ShellTreeView1 = new QTreeView(GroupBox1);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(folders);
    ShellTreeView1->setHeaderHidden(true);
    // Column 0 is the name; the model's other columns are of no use for choosing a folder.
    for (int c = 1; c < folders->columnCount(); ++c)
        ShellTreeView1->hideColumn(c);
    // The view owns the filter, so the two are destroyed together.
    ShellTreeView1->viewport()->installEventFilter(new RightClickSelects(ShellTreeView1));
    auto* inner = new QVBoxLayout(GroupBox1);
    inner->addWidget(ShellTreeView1);

    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(GroupBox1, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(360, 420);

    Kit::onClick(BitBtn1, this, &TselctdirectoryForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

// Collapsing first closes branches left open by an earlier use; select then opens only the way
// down to its folder.
void TselctdirectoryForm::prepare(const QString& start)
{
    ShellTreeView1->collapseAll();
    if (!select(start))
        select(QDir::homePath());
}

bool TselctdirectoryForm::select(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    const QModelIndex at = folders->index(info.absoluteFilePath());
    if (!at.isValid())
        return false;
    ShellTreeView1->setCurrentIndex(at);
    // scrollTo also expands the collapsed parents, without which the selected folder would stay
    // hidden.
    ShellTreeView1->scrollTo(at);
    return true;
}

QString TselctdirectoryForm::selectedPath() const
{
    const QModelIndex at = ShellTreeView1->currentIndex();
    return at.isValid() ? folders->filePath(at) : QString();
}

void TselctdirectoryForm::BitBtn1Click()
{
    if (!selectedPath().isEmpty())
        accept();
}
