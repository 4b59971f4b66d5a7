/*
 * Takes a new operator's name and a password typed twice, and creates the operator when the rules
 * accept them. The constructor builds the dialog; prepare() empties it for a showing; BitBtn1Click
 * trims the three texts and has Staff::checkNew judge them. A refusal is reported and leaves the
 * dialog open, while Ok leads to Staff::create and accept(). The rules live in Staff, so this
 * class settles just the message, the boxes to empty and where the focus goes.
 */
#include "gzrysingle.h"

#include "admin/adminrules.h"
#include "app/entermoves.h"
#include "platform/formkit.h"
#include "platform/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TgzrysingleForm::TgzrysingleForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("gzrysingleForm"));
    setWindowTitle(QStringLiteral("操作人员设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit2 = Kit::lineEdit(this, "Edit2");
    Edit3 = Kit::lineEdit(this, "Edit3");
    for (QLineEdit* e : {Edit2, Edit3})
        e->setEchoMode(QLineEdit::Password);
    // The box being typed in stands out.
    setStyleSheet(QStringLiteral("QLineEdit:focus { background: aqua; color: blue; }"
                                 "QLineEdit { color: black; }"));
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("确定"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("取消"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作人员："), Edit1);
    form->addRow(QStringLiteral("操作密码："), Edit2);
    form->addRow(QStringLiteral("重复密码："), Edit3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    resize(300, 150);

    EnterMovesFocus::install({Edit1, Edit2, Edit3});
    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TgzrysingleForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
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
    // Blanks at both ends are cut before the check: a name of spaces arrives as an empty one, and
    // " abc " in one password box equals "abc" in the other.
    const QString name = Edit1->text().trimmed();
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
        // prepare() empties the password boxes along with the taken name; the refusals that
        // concern a password leave the name as typed.
        prepare();
        return;
    case Staff::Check::PasswordsDiffer:
        Messages::error(QStringLiteral("两次密码不同,请重新输入！"));
        Edit2->clear();
        Edit3->clear();
        Edit2->setFocus();
        return;
    case Staff::Check::Ok:
        break;
    }
    // Reached for Ok alone. If create() throws, accept() is skipped and the dialog is not closed
    // as if the operator had been saved.
    Staff::create(name, password);
    accept();
}
