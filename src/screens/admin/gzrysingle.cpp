/*
 * Takes a new operator's name and password and passes them to the Staff rules. Staff::checkNew
 * judges the three boxes together, and its answer picks the message and the box that gets the
 * focus. Only Ok leads on to Staff::create and closes the dialog; the other answers keep it open
 * for correction.
 */
#include "screens/admin/gzrysingle.h"

#include "rules/admin/staff.h"
#include "widgets/entermoves.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

TgzrysingleForm::TgzrysingleForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("gzrysingleForm"));
    setWindowTitle(QStringLiteral("操作人员设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit2 = Kit::passwordEdit(this, "Edit2");
    Edit3 = Kit::passwordEdit(this, "Edit3");
    // The box being typed in stands out.
    setStyleSheet(QStringLiteral("QLineEdit:focus { background: aqua; color: blue; }"
                                 "QLineEdit { color: black; }"));
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));
    Kit::layOutEntries(this,
                       {{QStringLiteral("操作人员："), Edit1},
                        {QStringLiteral("操作密码："), Edit2},
                        {QStringLiteral("重复密码："), Edit3}},
                       {BitBtn1, BitBtn2}, {300, 150});
    EnterMovesFocus::install({Edit1, Edit2, Edit3});
    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TgzrysingleForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

void TgzrysingleForm::prepare()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit1->setFocus();
}

void TgzrysingleForm::BitBtn1Click()
{
    const QString name = Edit1->text().trimmed();
    // Trimmed before both the check and the storing: " ab1 " reaches Staff::create as "ab1", so
    // code comparing passwords must expect the trimmed form.
    const QString password = Edit2->text().trimmed();
    switch (Staff::checkNew(name, password, Edit3->text().trimmed())) {
    case Staff::Check::EmptyName:
        Messages::error(QStringLiteral("操作人员不能为空！"));
        Edit1->setFocus();
        return;
    case Staff::Check::EmptyPassword:
        Messages::error(QStringLiteral("操作密码不能为空！"));
        Edit2->setFocus();
        return;
    case Staff::Check::NameTaken:
        Messages::error(QStringLiteral("请输入不同的操作人员！"));
        // A taken name empties the password boxes as well, and the focus returns to the name.
        prepare();
        return;
    case Staff::Check::PasswordsDiffer:
        Messages::error(QStringLiteral("两次密码不同,请重新输入！"));
        // The name is kept; both passwords go, since a mismatch does not tell which one was
        // mistyped.
        Edit2->clear();
        Edit3->clear();
        Edit2->setFocus();
        return;
    // There is no default label, so a compiler can warn about a new Staff::Check value; left
    // unhandled, it would run on into create.
    case Staff::Check::Ok: break;
    }
    Staff::create(name, password);
    accept();
}
