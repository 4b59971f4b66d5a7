#include "inputmethod.h"

#include "app/forms.h"
#include "widgets/formkit.h"

#include <QWidget>

namespace {
QString& preferred()
{
    static QString name;
    return name;
}
} // namespace

void ApplyInputMethod(const QString& name)
{
    preferred() = name;
    // Each screen marks its own boxes that take Chinese text (Kit::takesChinese).
    for (QObject* form : allForms())
        for (QWidget* box : Kit::chineseBoxes(qobject_cast<QWidget*>(form)))
            box->setProperty("inputMethod", name);
}

QString preferredInputMethod() { return preferred(); }

QString inputMethodOf(const QWidget* box) { return box ? box->property("inputMethod").toString() : QString(); }
