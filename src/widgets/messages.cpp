/*
 * Turns a message request into a modal box and gives back the button pressed. show first offers
 * the request to the one handler stored in this process, and a handler that is set answers in
 * place of the box. Otherwise it picks the buttons and the default from the MsgButtons value.
 */
#include "widgets/messages.h"

#include <QApplication>

namespace {
Messages::Handler& installed()
{
    static Messages::Handler h;
    return h;
}

QMessageBox::Icon toIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

namespace Messages {

QString defaultCaption() { return QStringLiteral("提示信息"); }

QMessageBox::StandardButton show(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                 const QString& details)
{
    const Message m{caption, text, icon, buttons, details};
    if (installed())
        return installed()(m);
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    if (buttons == MsgButtons::OkCancel)
        b = QMessageBox::Ok | QMessageBox::Cancel;
    else if (buttons == MsgButtons::YesNo) {
        b = QMessageBox::Yes | QMessageBox::No;
        def = QMessageBox::Yes;
    }
    // The box belongs to the window active now; with none active the parent is null and the box
    // stands alone.
    QMessageBox box(toIcon(icon), caption, text, b, QApplication::activeWindow());
    box.setDefaultButton(def);
    box.setDetailedText(details);
    // exec returns the pressed standard button's value as an int, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setHandler(Handler h) { installed() = std::move(h); }
Handler handler() { return installed(); }

} // namespace Messages
