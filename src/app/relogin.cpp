#include "relogin.h"

#include "app/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/operators.h"
#include "platform/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TreloginForm::TreloginForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("reloginForm"));
    setWindowTitle(QStringLiteral("重新登陆"));
    ComboBox1 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    BitBtn1 = new QPushButton(QStringLiteral("登陆"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作人员："), ComboBox1);
    form->addRow(QStringLiteral("用户密码："), Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    resize(300, 130);
    EnterMovesFocus::install({ComboBox1, Edit1});
    connect(BitBtn1, &QPushButton::clicked, this, &TreloginForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComboBox1, &QComboBox::activated, this, [this] { Edit1->setFocus(); });
}

void TreloginForm::prepare()
{
    ComboBox1->clear();
    ComboBox1->addItems(operatorNames());
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    Edit1->clear();
}

void TreloginForm::BitBtn1Click()
{
    const QString name = ComboBox1->currentText();
    switch (Operators::verify(name, Edit1->text())) {
    case Operators::Check::NoSuchPerson:
        Messages::error(QStringLiteral("查无此人！"));
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setFocus();
        return;
    case Operators::Check::WrongPassword:
        Messages::error(QStringLiteral("您输入的密码不对，不能登陆！"));
        Edit1->clear();
        Edit1->setFocus();
        return;
    case Operators::Check::Ok:
        break;
    }
    LoginForm->OperatorName = name;
    mainForm->setStatusPanel(1, QStringLiteral(" 操作人员：") + name);
    accept();
}
