#pragma once
// The input methods this machine offers.
#include <QStringList>

namespace InputMethods {
// The Chinese input methods that fcitx5 and ibus describe in their data
// folders (…/fcitx5/inputmethod/*.conf, …/ibus/component/*.xml), by the
// name they show, sorted, without repeats.
QStringList described(const QStringList& dataDirs);
// The common Chinese input methods, for a machine where none is described.
QStringList common();
// What the input method screen offers: the described ones of this machine,
// else the common ones.
QStringList offered();
} // namespace InputMethods
