/*
 * Lists the course catalogue in a grid and lets the user add, edit and delete courses. The grid,
 * the edit handler and the delete handler share one dataset, ADODS_kcsz, whose current row is the
 * course they act on. prepare() has to open it before the dialog is shown, and done() closes it
 * again. Adding and editing go to kcszsForm, which reopens the same dataset itself when it saves,
 * so nothing is reloaded here afterwards.
 */
#include "screens/courses/kcsz.h"

#include "app/forms.h"
#include "screens/courses/kcszs.h"
#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The catalogue by position; the key and the front-desk tick are hidden.
constexpr int kWidths[] = {0, 80, 80, 80, 80, 80, 50, 50, 80, 250, 0};
} // namespace

TkcszForm::TkcszForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("kcszForm"));
    setWindowTitle(QStringLiteral("课程设置"));
    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("增加课程"), QStyle::SP_FileDialogNewFolder);
    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("修改课程"), QStyle::SP_FileDialogDetailedView);
    SpeedButton3 = Kit::flatButton(this, "SpeedButton3", QStringLiteral("删除课程"), QStyle::SP_TrashIcon);
    SpeedButton4 = Kit::flatButton(this, "SpeedButton4", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    DBGrid1 = Kit::grid(this, "DBGrid1", &kelvraDMForm->ADODS_kcsz, kWidths, GridVariant::B);

    auto* top = new QHBoxLayout;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        top->addWidget(b);
    top->addStretch();
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(DBGrid1, 1);
    resize(760, 420);

    Kit::on(SpeedButton1, &QToolButton::clicked, this, &TkcszForm::SpeedButton1Click);
    Kit::on(SpeedButton2, &QToolButton::clicked, this, &TkcszForm::SpeedButton2Click);
    Kit::on(SpeedButton3, &QToolButton::clicked, this, &TkcszForm::SpeedButton3Click);
    Kit::on(SpeedButton4, &QToolButton::clicked, this, &TkcszForm::SpeedButton4Click);
    Kit::on(DBGrid1, &DBGrid::rowDoubleClicked, this, &TkcszForm::DBGrid1DblClick);
}

void TkcszForm::prepare()
{
    Dataset& list = kelvraDMForm->ADODS_kcsz;
    list.close();
    list.open();
}

void TkcszForm::SpeedButton1Click()
{
    kcszsForm->prepareAdd();
    Modal::run(kcszsForm);
}

// prepareEdit() copies the current row into the entry dialog. On a closed or empty list it returns
// false and the dialog is not shown, as its boxes would still hold an earlier course.
void TkcszForm::SpeedButton2Click()
{
    if (!kcszsForm->prepareEdit(kelvraDMForm->ADODS_kcsz))
        return;
    Modal::run(kcszsForm);
}

void TkcszForm::DBGrid1DblClick() { SpeedButton2Click(); }

void TkcszForm::SpeedButton3Click()
{
    Dataset& list = kelvraDMForm->ADODS_kcsz;
    if (!list.isOpen() || list.isEmpty())
        return;
    if (!Messages::confirm(QStringLiteral("确定删除本记录吗？"), QStringLiteral("删除")))
        return;
    list.deleteCurrent();
}

void TkcszForm::SpeedButton4Click() { reject(); }

// QDialog routes accept(), reject() and the title bar's close button through done(), so the
// dataset is closed whichever way the user leaves.
void TkcszForm::done(int result)
{
    kelvraDMForm->ADODS_kcsz.close();
    QDialog::done(result);
}
