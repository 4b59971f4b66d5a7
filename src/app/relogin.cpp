/*
 * Builds the dialog that switches the operator and carries out the switch. The constructor leaves
 * the list empty, so prepare has to run before the dialog is used. The login button then either
 * leaves the dialog open after a failed check or passes the new name to LoginForm, the audit and
 * the status panel before accepting.
 */
#include "relogin.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/logincheck.h"
#include "app/main.h"
#include "rules/admin/audit.h"
#include "rules/admin/operators.h"
#include "widgets/formkit.h"

TreloginForm::TreloginForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("reloginForm"));
    setWindowTitle(QStringLiteral("重新登陆"));
    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    Edit1 = Kit::passwordEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("登陆"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));
    Kit::layOutEntries(this, {{QStringLiteral("操作人员："), ComboBox1}, {QStringLiteral("用户密码："), Edit1}},
                       {BitBtn1, BitBtn2}, {300, 130});
    EnterMovesFocus::install({ComboBox1, Edit1});

    Kit::onClick(BitBtn1, this, &TreloginForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
    // The activated signal comes only from the user's own pick, so setCurrentIndex in prepare does
    // not move the focus.
    Kit::on(ComboBox1, &QComboBox::activated, this, &TreloginForm::ComboBox1Select);
}

void TreloginForm::prepare()
{
    ComboBox1->clear();
    ComboBox1->addItems(Operators::names());
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    Edit1->clear();
}

void TreloginForm::ComboBox1Select() { Edit1->setFocus(); }

void TreloginForm::BitBtn1Click()
{
    const QString name = ComboBox1->currentText();
    // Returning before any assignment keeps the previous operator logged in when the check fails.
    if (!LoginCheck::passes(name, ComboBox1, Edit1))
        return;
    LoginForm->OperatorName = name;
    Audit::setLoggedIn(name);
    mainForm->setStatusPanel(1, QStringLiteral(" 操作人员：") + name);
    accept();
}
