/*
 * Looks up operators and changes their passwords with parameterised SQL on the shared ADOQ_change
 * query, and supplies the login checks and the layout for small operator dialogs. checkLogin takes
 * its verdict from verify and turns each refusal into a message and a reset control. The functions
 * that touch the database need kelvraDMForm to exist already.
 */
#include "operators.h"

#include "data/kelvradm.h"
#include "data/passwords.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Operators {

Check verify(const QString& name, const QString& typed)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [操作人员] where [操作人员]=:czry"), {{QStringLiteral("czry"), name}});
    if (q.isEmpty()) {
        q.close();
        return Check::NoSuchPerson;
    }
    // Kept in a local because the comparison runs after the shared query has been closed.
    const QString stored = q.asString(QStringLiteral("操作密码"));
    q.close();
    return Passwords::verify(stored, typed) ? Check::Ok : Check::WrongPassword;
}

void setPassword(const QString& name, const QString& password)
{
    // Only the result of Passwords::hash is written, the form that verify later reads back and
    // hands to Passwords::verify.
    kelvraDMForm->ADOQ_change.execSql(QStringLiteral("update [操作人员] set [操作密码]=:mm where [操作人员]=:czry"),
                                      {{QStringLiteral("mm"), Passwords::hash(password)}, {QStringLiteral("czry"), name}});
}

bool checkLogin(const QString& name, QComboBox* list, QLineEdit* password)
{
    switch (verify(name, password->text())) {
    case Check::NoSuchPerson:
        Messages::error(QStringLiteral("查无此人！"));
        // Index -1 clears the selection, so a name has to be picked again; the typed password
        // stays.
        list->setCurrentIndex(-1);
        list->setFocus();
        return false;
    case Check::WrongPassword:
        Messages::error(QStringLiteral("您输入的密码不对，不能登陆！"));
        password->clear();
        password->setFocus();
        return false;
    case Check::Ok:
        break;
    }
    return true;
}

void layOutDialog(QDialog* dialog, const QString& caption1, QWidget* box1, const QString& caption2, QWidget* box2,
                  QPushButton* ok, QPushButton* cancel)
{
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one;
    // clearing both flags prevents that.
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* form = new QFormLayout;
    form->addRow(caption1, box1);
    form->addRow(caption2, box2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addLayout(buttons);
    dialog->resize(300, 130);
    // Only cancel is connected here; what ok does is left to the caller.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace Operators
