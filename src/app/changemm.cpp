#include "changemm.h"

#include "app/entermoves.h"
#include "app/operators.h"
#include "platform/messages.h"


TchangemmForm::TchangemmForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("changemmForm"));
    setWindowTitle(QStringLiteral("更改密码"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    for (QLineEdit* e : {Edit1, Edit2})
        e->setEchoMode(QLineEdit::Password);
    // The box being typed in stands out.
    setStyleSheet(QStringLiteral("QLineEdit:focus { background: aqua; color: blue; }"
                                 "QLineEdit { color: black; }"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    Operators::layOutDialog(this, QStringLiteral("原密码："), Edit1, QStringLiteral("新密码："), Edit2, BitBtn1, BitBtn2);
    EnterMovesFocus::install({Edit1, Edit2});
    connect(BitBtn1, &QPushButton::clicked, this, &TchangemmForm::BitBtn1Click);
}

void TchangemmForm::prepare(const QString& operatorName)
{
    OperatorName = operatorName;
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TchangemmForm::BitBtn1Click()
{
    const QString fresh = Edit2->text().trimmed();
    if (fresh.isEmpty()) {
        Messages::error(QStringLiteral("操作密码不能为空！"));
        Edit2->setFocus();
        return;
    }
    if (Operators::verify(OperatorName, Edit1->text()) != Operators::Check::Ok) {
        Messages::error(QStringLiteral("您输入的原密码不正确，无法更改！"));
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    Operators::setPassword(OperatorName, fresh);
    accept();
}
