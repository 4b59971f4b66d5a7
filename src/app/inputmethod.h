#pragma once
#include <QString>

class QWidget;

// The preferred input method of the text boxes. This platform has no
// per-control switching of input methods: the name is kept on each listed
// text box (property "inputMethod") and offered again by the settings screen.
void ApplyInputMethod(const QString& name);
QString preferredInputMethod();
// The input method named on a text box, empty when none.
QString inputMethodOf(const QWidget* box);
