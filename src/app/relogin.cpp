#include "relogin.h"

#include "app/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/operators.h"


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
    Operators::layOutDialog(this, QStringLiteral("操作人员："), ComboBox1, QStringLiteral("用户密码："), Edit1, BitBtn1,
                            BitBtn2);
    EnterMovesFocus::install({ComboBox1, Edit1});
    connect(BitBtn1, &QPushButton::clicked, this, &TreloginForm::BitBtn1Click);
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
    if (!Operators::checkLogin(name, ComboBox1, Edit1))
        return;
    LoginForm->OperatorName = name;
    mainForm->setStatusPanel(1, QStringLiteral(" 操作人员：") + name);
    accept();
}
