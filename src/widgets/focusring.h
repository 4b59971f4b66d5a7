#pragma once
// The application's style with a ring on the focused push button. Enter
// moves the focus from box to box and onto the buttons, where Enter presses
// the focused one; the style itself marks that button faintly or not at all
// (only after a Tab, and not offscreen), so the operator could not tell
// which button Enter is about to press.
#include <QProxyStyle>

class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // Wraps the application's current style.
    static void install();
};
