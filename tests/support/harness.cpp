#include "support/harness.h"

#include "app/appsetup.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace harness {

void prepareApplication() { AppSetup::prepare(); }

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

MessageRecorder::MessageRecorder()
{
    Messages::setHandler([this](const Message& m) {
        m_messages.append(m);
        if (m.buttons == MsgButtons::Ok)
            return QMessageBox::Ok;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return m.buttons == MsgButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

MessageRecorder::~MessageRecorder() { Messages::setHandler({}); }

ModalScript::ModalScript()
{
    Modal::setHandler([this](QDialog* d) {
        ++m_shown;
        m_titles.append(d->windowTitle());
        if (m_steps.isEmpty()) {
            ADD_FAILURE() << "unexpected modal dialog: " << d->windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        return m_steps.takeFirst()(d);
    });
}

ModalScript::~ModalScript() { Modal::setHandler({}); }

} // namespace harness
