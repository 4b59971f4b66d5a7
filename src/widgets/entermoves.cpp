#include "widgets/entermoves.h"

#include <QKeyEvent>
#include <QWidget>

void EnterMovesFocus::install(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets) {
        auto* f = new EnterMovesFocus(w);
        w->installEventFilter(f);
    }
}

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                QWidget* next = w->nextInFocusChain();
                while (next && next != w
                       && (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !next->isVisibleTo(w->window())))
                    next = next->nextInFocusChain();
                if (next && next != w)
                    next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
