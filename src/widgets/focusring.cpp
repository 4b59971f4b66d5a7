/*
 * Draws each control with the wrapped style first, then paints a rounded outline over a push
 * button that has the focus.
 */
#include "widgets/focusring.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ring = option->palette.color(QPalette::Highlight);
    // Lightness runs from 0 to 255; darker(160) divides the brightness by 1.6, so 200 becomes 125.
    if (ring.lightness() > 160)
        ring = ring.darker(160); // the ring must stand out against the button face
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
    painter->restore();
}

void FocusRingStyle::install()
{
    // Wraps by name, not by pointer, because setStyle deletes the application's previous style.
    const QString base = QApplication::style()->name();
    QApplication::setStyle(base.isEmpty() ? new FocusRingStyle : new FocusRingStyle(base));
}
