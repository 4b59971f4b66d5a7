/*
 * Lists enquiries and starts the actions on them: add, change, delete and register. The list is
 * one shared dataset, ADODS_yxxy: prepare() opens it with a filter, a search replaces that filter,
 * and the row actions work on its current row. Adding and changing are handed to yxxysForm, which
 * reopens the list itself after a save. prepare() must run before the dialog is shown, since
 * FormClose closes the list when it ends.
 */
#include "screens/prospects/yxxy.h"

#include "app/forms.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/prospects/enquiries.h"
#include "screens/prospects/yxxys.h"
#include "screens/students/xyxxlr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {0, 80, 150, 150, 80, 250};
} // namespace

TyxxyForm::TyxxyForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yxxyForm"));
    setWindowTitle(QStringLiteral("意向学员"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(760, 460);

    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("增加"), QStyle::SP_FileDialogNewFolder);
    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    SpeedButton3 = Kit::flatButton(this, "SpeedButton3", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    SpeedButton4 = Kit::flatButton(this, "SpeedButton4", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    auto* top = new QHBoxLayout;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        top->addWidget(b);
    top->addStretch();

    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit1->setMaximumWidth(140);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    auto* search = new QHBoxLayout;
    search->addWidget(Kit::caption(this, QStringLiteral("增加日期：")));
    search->addWidget(DateEdit1);
    search->addWidget(Kit::caption(this, QStringLiteral("至")));
    search->addWidget(DateEdit2);
    search->addSpacing(8);
    search->addWidget(Kit::caption(this, QStringLiteral("学员姓名：")));
    search->addWidget(Edit1);
    search->addWidget(BitBtn1);
    search->addStretch();

    DBGrid1 = Kit::grid(this, "DBGrid1", &kelvraDMForm->ADODS_yxxy, kWidths, GridVariant::A);
    // Mouse events of a scrolling view arrive at its viewport, not at the view, so a filter on
    // DBGrid1 itself would miss the releases.
    DBGrid1->viewport()->installEventFilter(this);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("添加为正式学员"));
    N1->setObjectName(QStringLiteral("N1"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(top);
    root->addLayout(search);
    root->addWidget(DBGrid1, 1);

    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TyxxyForm::BitBtn1Click);
    Kit::onClick(SpeedButton1, this, &TyxxyForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TyxxyForm::SpeedButton2Click);
    Kit::onClick(SpeedButton3, this, &TyxxyForm::SpeedButton3Click);
    Kit::onClick(SpeedButton4, this, &TyxxyForm::SpeedButton4Click);
    Kit::on(DBGrid1, &DBGrid::dblClick, this, &TyxxyForm::DBGrid1DblClick);
    Kit::on(N1, &QAction::triggered, this, &TyxxyForm::N1Click);
    // QDialog emits finished after accept and reject alike, and the window's close button rejects,
    // so FormClose runs for each of these.
    Kit::on(this, &QDialog::finished, this, &TyxxyForm::FormClose);
}

// The filter is set while the list is closed, so the first open already shows the narrowed rows.
// On 31 March the range starts on 1 March. The boxes are then set to the same dates and an empty
// name, so they agree with the filter in force.
void TyxxyForm::prepare()
{
    const QDate today = Clock::today();
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    list.close();
    list.setFilter(Enquiries::listFilter(today.addDays(-30), today));
    list.setFiltered(true);
    list.open();
    DateEdit1->setDate(today.addDays(-30));
    DateEdit2->setDate(today);
    Edit1->clear();
}

// The old filter is switched off before its text is replaced, then the new one is switched on. The
// filter stays with the dataset, so a later close and open by yxxysForm keeps the search.
void TyxxyForm::BitBtn1Click()
{
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    list.setFiltered(false);
    list.setFilter(Enquiries::listFilter(DateEdit1->date(), DateEdit2->date(), Edit1->text()));
    list.setFiltered(true);
}

void TyxxyForm::SpeedButton1Click()
{
    // The entry dialog is reused and remembers its last mode, so it has to be prepared before it
    // runs.
    yxxysForm->prepareAdd();
    Modal::run(yxxysForm);
}

// Without a current row there is nothing to change, which also covers a double-click in an empty
// grid. The row's values go over as arguments; 编号 tells the entry dialog which enquiry to update.
void TyxxyForm::SpeedButton2Click()
{
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    if (!list.isOpen() || list.isEmpty())
        return;
    yxxysForm->prepareEdit(list.asInt(QStringLiteral("编号")), list.asString(QStringLiteral("学员姓名")),
                           list.asString(QStringLiteral("联系电话")), list.asString(QStringLiteral("联系地址")),
                           list.asString(QStringLiteral("备注信息")));
    Modal::run(yxxysForm);
}

void TyxxyForm::DBGrid1DblClick() { SpeedButton2Click(); }

void TyxxyForm::SpeedButton3Click()
{
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    if (!list.isOpen() || list.isEmpty())
        return;
    // Asked before anything is touched; declining leaves the row as it was.
    if (!Messages::confirm(QStringLiteral("确定删除本记录吗？"), QStringLiteral("删除")))
        return;
    list.deleteCurrent();
}

// Registers the current prospect; the registration removes it once the
// student is saved. Registering is a right of its own (添加学员), asked for
// by the registration dialog.
void TyxxyForm::N1Click()
{
    // A false result means the registration was not prepared, so the dialog must not be run.
    if (xyxxlrForm->prepareAddFromProspect(kelvraDMForm->ADODS_yxxy))
        Modal::run(xyxxlrForm);
}

void TyxxyForm::SpeedButton4Click() { reject(); }

void TyxxyForm::FormClose()
{
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    list.closeFiltered();
}

// The pop-up menu opens where the right mouse button is released.
void TyxxyForm::DBGrid1MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    // popup() returns at once; the choice arrives later through N1's triggered signal.
    if (button == Qt::RightButton)
        PopupMenu1->popup(globalPos);
}

bool TyxxyForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The cast relies on the type check above: a MouseButtonRelease event is a QMouseEvent.
        // The event is not consumed but passed on below, so the grid still gets its release.
        auto* me = static_cast<QMouseEvent*>(event);
        Kit::guarded([&] { DBGrid1MouseUp(me->button(), me->globalPosition().toPoint()); });
    }
    return QDialog::eventFilter(watched, event);
}
