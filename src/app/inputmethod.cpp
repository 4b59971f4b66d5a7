#include "inputmethod.h"

#include "app/forms.h"
#include "app/main.h"

#include <QWidget>

namespace {
QString& preferred()
{
    static QString name;
    return name;
}

void setOn(QWidget* form, const QStringList& boxes, const QString& name)
{
    if (!form)
        return;
    for (const QString& b : boxes)
        if (QWidget* w = form->findChild<QWidget*>(b))
            w->setProperty("inputMethod", name);
}
} // namespace

void ApplyInputMethod(const QString& name)
{
    preferred() = name;
    // Text boxes that take Chinese text; forms are added here as they are built.
    setOn(mainForm, {QStringLiteral("Edit1"), QStringLiteral("Edit4"), QStringLiteral("Memo2")}, name);
}

QString preferredInputMethod() { return preferred(); }

QString inputMethodOf(const QWidget* box) { return box ? box->property("inputMethod").toString() : QString(); }
