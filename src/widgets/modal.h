#pragma once
// Every modal show goes through Modal::run, and every window whose caller
// waits for it without blocking the others through Modal::showAndWait, so a
// test can act on the dialog (fill its boxes, press its buttons) and return
// its result.
#include <QDialog>
#include <functional>

namespace Modal {

// Shows the dialog centred over the main window (or the window it belongs
// to), the same place at every opening.
int run(QDialog* dialog);
// For a dialog its opener places itself (the photo window, placed by its
// picture's size): run leaves it where it was put.
void keepsItsPlace(QDialog* dialog);
// Shows the window without blocking the other windows and returns its result
// once it is closed; the caller waits here meanwhile while events flow, so
// several such windows can be open at once.
int showAndWait(QDialog* dialog);

using Handler = std::function<int(QDialog*)>;
// Takes both kinds of show. An empty handler restores the real ones.
void setHandler(Handler handler);
Handler handler();

} // namespace Modal
