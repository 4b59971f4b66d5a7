/*
 * Draws the start-up picture once, in the constructor, and shows it through a label filling a
 * frameless window. The application object must exist first, as pixmaps and widgets need it.
 */
#include "splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TsplashForm::TsplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splashForm"));
    setFixedSize(450, 60);
    QPixmap pm(450, 60);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 450, 0);
    g.setColorAt(0, QColor(31, 78, 140));
    g.setColorAt(1, QColor(90, 150, 210));
    // A new pixmap has undefined contents, so the gradient has to cover all of it before any text.
    p.fillRect(pm.rect(), g);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Taking 14 pixels off the bottom centres the title in the upper 46, leaving room for the
    // smaller line below.
    p.drawText(pm.rect().adjusted(0, 0, 0, -14), Qt::AlignCenter, QStringLiteral("朔岚培训学校管理系统"));
    f.setPixelSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("正在启动，请稍候……"));
    p.end();
    Image1 = new QLabel(this);
    Image1->setPixmap(pm);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Image1);
    // Without a primary screen the window is not moved.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}
