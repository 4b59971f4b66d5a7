#pragma once
// The form kit: the named controls every screen is built from, and the one
// click binding. Screens build their controls here so that each kind looks and
// behaves the same everywhere (Enter handling, validators, formats, grids).
#include "widgets/dbgrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QColor>
#include <QList>
#include <QString>
#include <QStyle>
#include <QToolButton>
#include <exception>
#include <functional>
#include <span>
#include <type_traits>

class MoneyEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TableSource;

namespace Kit {

// Shows an error that escaped a handler as the system's one error message
// (the engine's text, never the statement). Also used by the application's
// last-resort handler.
void showError(const std::exception& e);
// Runs fn; an engine or conversion error escaping it becomes that message and
// stops there, so nothing unwinds through Qt's signal machinery.
void guarded(const std::function<void()>& fn);

// Binds any signal (its arguments ignored) to a handler run under guarded().
// The handler may be a member of a base class (QDialog::reject).
template <class S, class Signal, class R, class H>
requires std::is_base_of_v<H, R>
void on(S* sender, Signal signal, R* receiver, void (H::*handler)())
{
    QObject::connect(sender, signal, receiver, [receiver, handler] { guarded([&] { (receiver->*handler)(); }); });
}
template <class S, class Signal>
void on(S* sender, Signal signal, QObject* context, std::function<void()> fn)
{
    QObject::connect(sender, signal, context, [fn = std::move(fn)] { guarded(fn); });
}
// A button's click (mouse, keyboard or click() alike).
template <class R, class H>
requires std::is_base_of_v<H, R>
void onClick(QAbstractButton* button, R* receiver, void (H::*handler)())
{
    on(button, &QAbstractButton::clicked, receiver, handler);
}
inline void onClick(QAbstractButton* button, QObject* context, std::function<void()> fn)
{
    on(button, &QAbstractButton::clicked, context, std::move(fn));
}

// The style's standard picture, made once for the run and shared by every
// button, menu entry and label that shows it (each making reads and decodes
// its image files again), and read only when it is first shown.
QIcon standardIcon(QStyle::StandardPixmap which);
// The desktop theme's picture of that name, or the standard one where the
// theme has none; also made once.
QIcon themedIcon(const char* name, QStyle::StandardPixmap fallback);

// A push button that Enter in a box does not press (autoDefault off); Enter
// or Space on the button itself, once it has the focus, presses it.
QPushButton* button(QWidget* parent, const char* name, const QString& text);
// A flat button with a picture; its text is its hint as well.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon,
                        Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly);
// A flat toolbar button: a picture with its text beside it.
QToolButton* flatButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon);
QToolButton* flatButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon);
// 保存 (BitBtn1) and 退出 (BitBtn2), the foot of an entry form.
void saveExitButtons(QWidget* parent, QPushButton*& save, QPushButton*& exit);
// The flat magnifier beside a student-number box that opens a picker.
QToolButton* findButton(QWidget* parent, const char* name, const QString& hint);
// A text box; maxLength 0 keeps the default.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0);
// A password box: shows one "*" for each character typed.
QLineEdit* passwordEdit(QWidget* parent, const char* name, int maxLength = 0);
// A box that takes digits only (student numbers, counts, days).
QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxLength = 0);
// A date box shown as yyyy-MM-dd, with a drop-down calendar; a date is typed
// whole (DateEdit).
QDateEdit* dateEdit(QWidget* parent, const char* name);
// An amount box: two decimals shown, only money typed.
MoneyEdit* moneyEdit(QWidget* parent, const char* name);
// A multi-line text box.
QPlainTextEdit* memo(QWidget* parent, const char* name);
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items = {}, bool editable = false);
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text);
QRadioButton* radioButton(QWidget* parent, const char* name, const QString& text);
// The text beside a box or a value.
QLabel* caption(QWidget* parent, const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A label that shows a value (selectable, in the given colour).
QLabel* valueLabel(QWidget* parent, const char* name, const QColor& colour = Qt::blue);
// A grid bound to a source with its column widths by position (0 hides). The
// widths are a screen's constexpr table beside the call; the grid keeps them
// through every reopen of the source.
DBGrid* grid(QWidget* parent, const char* name, TableSource* source = nullptr, std::span<const int> widths = {},
             GridVariant variant = GridVariant::A);

// Lays out a small entry dialog: captioned boxes one under another, then the
// buttons at the bottom right. Gives the dialog its starting size.
struct LabelledBox {
    QString caption;
    QWidget* box;
};
void layOutEntries(QDialog* dialog, const QList<LabelledBox>& boxes, const QList<QAbstractButton*>& buttons,
                   QSize size = {});

// The foot row of a form: the controls at the left (a check box, a note),
// then the buttons at the right.
QHBoxLayout* buttonRow(const QList<QAbstractButton*>& buttons, const QList<QWidget*>& left = {});

// Caption:value pairs, perRow to a line, left to right: each caption right
// of its column, the value columns sharing the width. A value with a span
// takes that many pairs' room.
struct CaptionValue {
    QString caption;
    QWidget* value;
    int span = 1;
    Qt::Alignment captionAlignment = Qt::AlignRight;
};
QGridLayout* captionGrid(QWidget* parent, const QList<CaptionValue>& cells, int perRow);

// Lays out a page: a row of controls from the left over one widget that takes
// the rest (buttons over a grid or a memo).
void layOutRowOver(QWidget* page, const QList<QWidget*>& row, QWidget* body);

// Marks text boxes that take Chinese text: they get the preferred input
// method when it is applied.
void takesChinese(const QList<QWidget*>& boxes);
// The boxes so marked on a form, in creation order.
QList<QWidget*> chineseBoxes(const QWidget* form);

} // namespace Kit
