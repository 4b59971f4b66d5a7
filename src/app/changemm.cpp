/*
 * Replaces an operator's password once the old one has been proved. prepare() has to name the
 * operator before the dialog is shown, because BitBtn1Click verifies and stores against
 * OperatorName. The click checks the new password, then its repetition, then the old password; the
 * first failure leaves the dialog open with the focus in the box to correct.
 */
#include "changemm.h"

#include "widgets/entermoves.h"
#include "rules/admin/operators.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

TchangemmForm::TchangemmForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("changemmForm"));
    setWindowTitle(QStringLiteral("更改密码"));
    Edit1 = Kit::passwordEdit(this, "Edit1");
    Edit2 = Kit::passwordEdit(this, "Edit2");
    Edit3 = Kit::passwordEdit(this, "Edit3");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));
    Kit::layOutEntries(this,
                       {{QStringLiteral("原密码："), Edit1},
                        {QStringLiteral("新密码："), Edit2},
                        {QStringLiteral("确认新密码："), Edit3}},
                       {BitBtn1, BitBtn2}, {300, 160});
    // The box being typed in stands out.
    setStyleSheet(QStringLiteral("QLineEdit:focus { background: aqua; color: blue; }"
                                 "QLineEdit { color: black; }"));
    EnterMovesFocus::install({Edit1, Edit2, Edit3});

    Kit::onClick(BitBtn1, this, &TchangemmForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

void TchangemmForm::prepare(const QString& operatorName)
{
    OperatorName = operatorName;
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit1->setFocus();
}

void TchangemmForm::BitBtn1Click()
{
    // The trimmed text is what is compared and stored: " ab1 " becomes "ab1", and blanks alone
    // count as empty.
    const QString fresh = Edit2->text().trimmed();
    if (fresh.isEmpty()) {
        Messages::error(QStringLiteral("操作密码不能为空！"));
        Edit2->setFocus();
        return;
    }
    // Typed blind: a slip in either box would leave a password nobody knows.
    if (Edit3->text().trimmed() != fresh) {
        Messages::error(QStringLiteral("两次输入的新密码不一致！"));
        Edit3->clear();
        Edit3->setFocus();
        return;
    }
    // Whatever answer is not Ok, a missing operator included, gets this one message. The new
    // password stays in its boxes, so just the old one is typed again.
    if (Operators::verify(OperatorName, Edit1->text()) != Operators::Check::Ok) {
        Messages::error(QStringLiteral("您输入的原密码不正确，无法更改！"));
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    Operators::setPassword(OperatorName, fresh);
    accept();
}
