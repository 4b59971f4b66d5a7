#pragma once
// Every modal show goes through Modal::run, so a test can act on the dialog
// (fill its boxes, press its buttons) and return its result.
#include <QDialog>
#include <functional>

namespace Modal {

int run(QDialog* dialog);

using Handler = std::function<int(QDialog*)>;
// An empty handler restores QDialog::exec.
void setHandler(Handler handler);

} // namespace Modal
