#pragma once
// Every message box of the system goes through Messages::show, so a test can
// record the messages and answer the questions.
#include <QMessageBox>
#include <QString>
#include <functional>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };

struct Message {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString details; // shown folded under the text (the engine's own words)
};

namespace Messages {

// Returns the button pressed: QMessageBox::Ok, Cancel, Yes or No.
QMessageBox::StandardButton show(const QString& caption, const QString& text, MsgIcon icon,
                                 MsgButtons buttons = MsgButtons::Ok, const QString& details = {});

// The system's usual caption "提示信息".
QString defaultCaption();
inline void error(const QString& text) { show(defaultCaption(), text, MsgIcon::Error); }
inline void warning(const QString& text) { show(defaultCaption(), text, MsgIcon::Warning); }
inline bool confirm(const QString& text, const QString& caption = defaultCaption())
{
    return show(caption, text, MsgIcon::Question, MsgButtons::OkCancel) == QMessageBox::Ok;
}

using Handler = std::function<QMessageBox::StandardButton(const Message&)>;
// An empty handler restores the real message boxes.
void setHandler(Handler handler);
Handler handler();

} // namespace Messages
