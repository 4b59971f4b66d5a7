/*
 * Gives each listed widget its own event filter, a child of that widget, which turns an unmodified
 * Enter into a focus move along the window's focus chain. A date box must first accept its typed
 * text, or the focus stays.
 */
#include "widgets/entermoves.h"

#include "widgets/dateedit.h"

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
                // A date that is no date keeps the box.
                if (auto* date = qobject_cast<DateEdit*>(w); date && !date->acceptTyped())
                    return true;
                // A box's own parts (a date box's text field) are not the next control.
                QWidget* next = w->nextInFocusChain();
                // The chain is circular, so reaching w again ends the search. isVisibleTo(window)
                // skips controls hidden inside the window, yet does not require the window itself
                // to be on screen.
                while (next && next != w
                       && (w->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled()
                           || !next->isVisibleTo(w->window())))
                    next = next->nextInFocusChain();
                if (next && next != w)
                    next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
