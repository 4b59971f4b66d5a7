#include "widgets/modal.h"

#include <QApplication>
#include <QEventLoop>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

namespace {
const char* const kKeepsPlace = "kelvKeepsItsPlace";

Modal::Handler& installed()
{
    static Modal::Handler h;
    return h;
}

// Over the window it belongs to, or the program's main window, or the middle
// of the screen before there is one; the same place every time, whatever the
// operator did with it the last time.
void placeCentred(QDialog* dialog)
{
    if (!dialog->isWindow() || dialog->isVisible() || dialog->property(kKeepsPlace).toBool())
        return;
    QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!over)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
                over = w;
                break;
            }
    // The size it will show at: its layout may still grow it to its minimum.
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    const QRect frame = dialog->frameGeometry();
    QPoint topLeft = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // On the screen, and the title bar above all.
    if (QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        topLeft.setX(qMax(avail.left(), qMin(topLeft.x(), avail.right() - frame.width() + 1)));
        topLeft.setY(qMax(avail.top(), qMin(topLeft.y(), avail.bottom() - frame.height() + 1)));
    }
    dialog->move(topLeft); // a window's position is its frame's
}

} // namespace

namespace Modal {

int run(QDialog* dialog)
{
    placeCentred(dialog);
    if (installed())
        return installed()(dialog);
    return dialog->exec();
}

void keepsItsPlace(QDialog* dialog) { dialog->setProperty(kKeepsPlace, true); }

int showAndWait(QDialog* dialog)
{
    if (installed())
        return installed()(dialog);
    QPointer<QDialog> d(dialog);
    // A modal screen blocks every window that is not its own.
    QWidget* parent = d->parentWidget();
    if (!parent && (parent = QApplication::activeModalWidget()))
        d->setParent(parent, d->windowFlags());
    d->setModal(false);
    d->setWindowModality(parent && parent->window()->isModal() ? Qt::WindowModal : Qt::NonModal);
    QEventLoop loop;
    QObject::connect(d, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(d, &QObject::destroyed, &loop, &QEventLoop::quit);
    d->show();
    d->raise();
    d->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    return d ? d->result() : int(QDialog::Rejected);
}

Booked::Booked(QDialog* dialog, QAbstractButton* save)
    : m_dialog(dialog),
      m_save(save)
{
    m_save->setEnabled(false);
}

Booked::~Booked()
{
    if (m_dialog)
        m_dialog->accept();
    if (m_save)
        m_save->setEnabled(true);
}

void setHandler(Handler h) { installed() = std::move(h); }
Handler handler() { return installed(); }

} // namespace Modal
