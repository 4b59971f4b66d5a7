#pragma once
// Every modal show goes through Modal::run, and every window whose caller
// waits for it without blocking the others through Modal::showAndWait, so a
// test can act on the dialog (fill its boxes, press its buttons) and return
// its result.
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <functional>

namespace Modal {

// Shows the dialog centred over the main window (or the window it belongs
// to), the same place at every opening.
int run(QDialog* dialog);
// For a dialog its opener places itself (the photo window, placed by its
// picture's size): run leaves it where it was put.
void keepsItsPlace(QDialog* dialog);
// Shows the window and returns its result once it is closed; the caller
// waits here meanwhile while events flow. Opened from a modal screen, the
// window becomes a child of that screen's window and is modal over it, so the
// screen never blocks it and takes no input meanwhile; opened from the main
// window it blocks nothing, so several such windows can be open at once.
int showAndWait(QDialog* dialog);

// Held by a save handler from the moment its write has booked money: the
// dialog's 保存 is off meanwhile (a receipt shown over it can't lead to a
// second booking) and the dialog closes when the guard goes, whatever the
// receipt or a refresh run into. 保存 is back on for the next opening.
class Booked {
public:
    Booked(QDialog* dialog, QAbstractButton* save);
    ~Booked();
    Booked(const Booked&) = delete;
    Booked& operator=(const Booked&) = delete;

private:
    QPointer<QDialog> m_dialog;
    QPointer<QAbstractButton> m_save;
};

using Handler = std::function<int(QDialog*)>;
// Takes both kinds of show. An empty handler restores the real ones.
void setHandler(Handler handler);
Handler handler();

} // namespace Modal
