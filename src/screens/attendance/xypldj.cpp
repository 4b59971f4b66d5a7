/*
 * Checks in a whole class from one window. Clicking a course in the tree stores its name in
 * SelectedCourse and has BatchCheckin list the students; ticks are then changed one at a time or
 * all together, and the register button records them after a confirmation. The form holds little
 * beyond the chosen name: the list lives in ADODS_tmppldj, which the grid shows and FormClose
 * closes.
 */
#include "screens/attendance/xypldj.h"

#include "rules/attendance/batchcheckin.h"
#include "screens/courses/coursetree.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {50, 60, 60, 0, 100, 70, 70, 50, 60, 150, 0};
} // namespace

TxypldjForm::TxypldjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xypldjForm"));
    setWindowTitle(QStringLiteral("学员上课批量登记"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(772, 486);

    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("上课登记"), QStyle::SP_DialogApplyButton);
    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    auto* tools = new QHBoxLayout;
    tools->addWidget(SpeedButton1);
    tools->addWidget(SpeedButton2);
    tools->addStretch();

    // Builds the tree, the grid and the tick menu together; the form keeps pointers to them and
    // connects their signals itself.
    auto* split = new CourseTreeList(this, &kelvraDMForm->ADODS_tmppldj, kWidths, 580);
    TreeView1 = split->tree;
    DBGrid1 = split->grid;
    PopupMenu1 = split->popup;
    N1 = split->tickAll;
    N2 = split->untickAll;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(tools);
    root->addWidget(split, 1);

    Kit::on(TreeView1, &QTreeWidget::itemClicked, this, &TxypldjForm::TreeView1Click);
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tick) { Kit::guarded([&] { DBGrid1CellClick(tick); }); });
    Kit::on(N1, &QAction::triggered, this, &TxypldjForm::N1Click);
    Kit::on(N2, &QAction::triggered, this, &TxypldjForm::N2Click);
    Kit::onClick(SpeedButton1, this, &TxypldjForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxypldjForm::SpeedButton2Click);
    // QDialog emits finished for accept, reject and the title bar's close button, so the class
    // list is closed on each of these ways out.
    Kit::on(this, &QDialog::finished, this, &TxypldjForm::FormClose);
}

void TxypldjForm::prepare()
{
    CourseTree::fill(TreeView1);
    BatchCheckin::clear();
    // Filling the tree discards the node that was chosen, so the remembered name has to go with
    // it.
    SelectedCourse.clear();
}

void TxypldjForm::TreeView1Click()
{
    // Cleared before the node is examined: after a click on the root no course is chosen, and the
    // register button asks for one.
    SelectedCourse.clear();
    // The root is never a course, with or without courses under it.
    const QString course = CourseTree::courseOf(TreeView1->currentItem());
    if (course.isEmpty())
        return;
    SelectedCourse = course;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on leaving the function, also when listClass throws; otherwise the wait
    // cursor would stay over the whole application.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    BatchCheckin::listClass(SelectedCourse, Clock::today());
}

void TxypldjForm::DBGrid1CellClick(bool tickColumn)
{
    if (tickColumn)
        BatchCheckin::toggleCurrent();
}

void TxypldjForm::N1Click() { BatchCheckin::tickAll(true); }

void TxypldjForm::N2Click() { BatchCheckin::tickAll(false); }

void TxypldjForm::SpeedButton1Click()
{
    if (SelectedCourse.isEmpty()) {
        Messages::warning(QStringLiteral("请点击选择左窗口中上课登记课程！"));
        return;
    }
    if (!Messages::confirm(QStringLiteral("确定批量上课登记吗？")))
        return;
    // An exception here skips the success message below.
    BatchCheckin::record(Clock::today());
    Messages::warning(QStringLiteral("批量上课登记保存成功！"));
}

void TxypldjForm::SpeedButton2Click() { reject(); }

void TxypldjForm::FormClose() { kelvraDMForm->ADODS_tmppldj.close(); }
