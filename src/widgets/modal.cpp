#include "widgets/modal.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

namespace {
Modal::Handler& installed()
{
    static Modal::Handler h;
    return h;
}
} // namespace

namespace Modal {

int run(QDialog* dialog)
{
    if (installed())
        return installed()(dialog);
    return dialog->exec();
}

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
