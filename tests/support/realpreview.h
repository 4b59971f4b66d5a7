#pragma once
// The real print preview over the screen that opened it, driven as the
// window system drives it: a key goes to the window that has the focus and a
// click to the window under it, never straight to a widget, so a window that
// a modal screen blocks gets neither (QTest's QWidget overloads would skip
// that). Use it with harness::RealDialogs.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;
class TVeskPreview;

namespace harness {

class PreviewWatch : public QObject {
public:
    // From now on notes every window told that a modal window blocks it.
    PreviewWatch();
    ~PreviewWatch() override;

    // The previews on screen.
    static QList<TVeskPreview*> open();
    // Closes every preview on screen, so that the handlers waiting on them
    // return whatever a test found.
    static void closeAll();
    // Whether w's window was told it is blocked (QEvent::WindowBlocked).
    bool wasBlocked(const QWidget* w) const;
    // Waits a moment for w's window to take the focus, then presses key in
    // whichever window has it.
    static void keyToFocus(const QWidget* w, int key);
    // A left click in the middle of w, through its window.
    static void click(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QSet<const QObject*> m_blocked;
};

} // namespace harness
