#include "widgets/modal.h"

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
    d->setModal(false);
    d->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(d, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(d, &QObject::destroyed, &loop, &QEventLoop::quit);
    d->show();
    d->raise();
    d->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    return d ? d->result() : int(QDialog::Rejected);
}

void setHandler(Handler h) { installed() = std::move(h); }
Handler handler() { return installed(); }

} // namespace Modal
