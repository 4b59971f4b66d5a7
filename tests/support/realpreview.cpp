#include "support/realpreview.h"

#include "screens/reports/mypreview.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace harness {

PreviewWatch::PreviewWatch() { qApp->installEventFilter(this); }

PreviewWatch::~PreviewWatch() { qApp->removeEventFilter(this); }

bool PreviewWatch::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::WindowBlocked)
        m_blocked.insert(o);
    return false;
}

QList<TVeskPreview*> PreviewWatch::open()
{
    QList<TVeskPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TVeskPreview*>(w); p && p->isVisible())
            out.append(p);
    return out;
}

void PreviewWatch::closeAll()
{
    for (TVeskPreview* p : open())
        p->reject();
}

bool PreviewWatch::wasBlocked(const QWidget* w) const
{
    const QWidget* top = w->window();
    return m_blocked.contains(top) || m_blocked.contains(top->windowHandle());
}

void PreviewWatch::keyToFocus(const QWidget* w, int key)
{
    // Where the focus is when the wait ends is what the test is about.
    (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w->window()->windowHandle(); }, 1000);
    if (QWindow* focus = QGuiApplication::focusWindow())
        QTest::keyClick(focus, Qt::Key(key));
}

void PreviewWatch::click(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

} // namespace harness
