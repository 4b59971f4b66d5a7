#include "widgets/dateedit.h"

#include "core/values.h"
#include "widgets/messages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

DateEdit::DateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date held changes when the typing is over, never to the part typed
    // so far ("2026-02-3" on the way to "2026-02-30").
    setKeyboardTracking(false);
    // The cursor moves freely: no jumping from section to section while a
    // date is typed.
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
}

QString DateEdit::refusalText() { return QStringLiteral("日期格式不对，请按 yyyy-mm-dd 输入，例如 2026-09-01。"); }

bool DateEdit::isBlank(const QString& text) const
{
    return !specialValueText().isEmpty() && (text.trimmed().isEmpty() || text == specialValueText());
}

QDate DateEdit::typed(const QString& text) const
{
    if (isBlank(text))
        return minimumDate();
    const QDate d = Values::typedDate(text);
    return d >= minimumDate() && d <= maximumDate() ? d : QDate();
}

bool DateEdit::acceptTyped()
{
    const QDate d = typed(lineEdit()->text());
    if (!d.isValid()) {
        refuse();
        return false;
    }
    setDate(d);
    return true;
}

void DateEdit::refuse()
{
    // Shown as held: what the box shows is what a save takes.
    setDate(date());
    Messages::error(refusalText());
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (acceptTyped())
            QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: QDateEdit::keyPressEvent(event); return;
    default:
        // Typed as into a text box; the line edit leaves what it does not
        // take (Escape) to the dialog.
        lineEdit()->event(event);
        return;
    }
}

void DateEdit::focusInEvent(QFocusEvent* event)
{
    QDateEdit::focusInEvent(event);
    // The whole date is replaced by the one typed.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        lineEdit()->selectAll();
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    // A window coming up (a message, the calendar) is not the operator
    // leaving the box.
    const bool left = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (left) {
        const QDate d = typed(lineEdit()->text());
        if (d.isValid())
            setDate(d);
        else // left by the mouse: said once the click is over
            QTimer::singleShot(0, this, [this] { refuse(); });
    }
    QDateEdit::focusOutEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the box, not the section; a text that is no date keeps it.
    if (!acceptTyped())
        return true;
    return QWidget::focusNextPrevChild(next);
}

QValidator::State DateEdit::validate(QString& input, int&) const
{
    return typed(input).isValid() ? QValidator::Acceptable : QValidator::Intermediate;
}

void DateEdit::fixup(QString&) const {}

QDateTime DateEdit::dateTimeFromText(const QString& text) const
{
    const QDate d = typed(text);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : dateTime();
}
