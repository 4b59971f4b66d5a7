/*
 * Takes the four texts of one enquiry and stores them as a new record or over an existing one.
 * IsNew and ProspectNo, set by the prepare methods, decide which, so one of these must run before
 * the dialog is shown.
 */
#include "screens/prospects/yxxys.h"

#include "widgets/entermoves.h"
#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "rules/prospects/enquiries.h"

TyxxysForm::TyxxysForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yxxysForm"));
    setWindowTitle(QStringLiteral("意向学员"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit2 = Kit::lineEdit(this, "Edit2");
    Edit3 = Kit::lineEdit(this, "Edit3");
    Edit4 = Kit::lineEdit(this, "Edit4");
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->setMinimumWidth(260);
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    Kit::layOutEntries(this,
                       {{QStringLiteral("学员姓名："), Edit1},
                        {QStringLiteral("联系电话："), Edit2},
                        {QStringLiteral("联系地址："), Edit3},
                        {QStringLiteral("备注信息："), Edit4}},
                       {BitBtn1, BitBtn2});

    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4});
    EnterMovesFocus::install({Edit1, Edit2, Edit3, Edit4, BitBtn1});
    Kit::onClick(BitBtn1, this, &TyxxysForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TyxxysForm::BitBtn2Click);
}

void TyxxysForm::prepareAdd()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    // Set on both paths because the dialog is reused: a flag left from an earlier edit would turn
    // this add into an update.
    IsNew = true;
    ProspectNo = 0;
    Edit1->setFocus();
}

void TyxxysForm::prepareEdit(qint64 bh, const QString& name, const QString& phone, const QString& address,
                             const QString& remark)
{
    Edit1->setText(name);
    Edit2->setText(phone);
    Edit3->setText(address);
    Edit4->setText(remark);
    IsNew = false;
    ProspectNo = bh;
    Edit1->setFocus();
}

void TyxxysForm::BitBtn1Click()
{
    // Spaces alone count as empty. The trimming serves this check; the texts are stored as typed.
    if (Edit1->text().trimmed().isEmpty()) {
        Messages::error(QStringLiteral("学员姓名不能为空！"));
        Edit1->setFocus();
        return;
    }
    // Filled by position: name, phone, address, remark.
    const Enquiries::Enquiry e{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()};
    if (IsNew)
        Enquiries::add(e);
    else
        Enquiries::update(ProspectNo, e);
    // The list shows the change under the filter in force.
    Dataset& list = kelvraDMForm->ADODS_yxxy;
    list.close();
    list.open();
    // Reached after the store and the reopening have succeeded; an exception before it leaves the
    // dialog open with its texts.
    accept();
}

void TyxxysForm::BitBtn2Click() { reject(); }
