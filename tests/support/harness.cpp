#include "support/harness.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace harness {

namespace {
QMessageBox::StandardButton refuse(const Message& m)
{
    switch (m.buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::No;
    }
    return QMessageBox::Cancel;
}

std::string describe(const Message& m) { return (m.caption + u": "_s + m.text).toStdString(); }
} // namespace

void failUnscripted()
{
    Messages::setHandler([](const Message& m) {
        ADD_FAILURE() << "message box outside a MessageRecorder: " << describe(m);
        return refuse(m);
    });
    Modal::setHandler([](QDialog* d) {
        ADD_FAILURE() << "dialog outside a ModalScript: " << d->windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
}

bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

MessageRecorder::MessageRecorder()
    : m_previous(Messages::handler())
{
    Messages::setHandler([this](const Message& m) {
        m_messages.append(m);
        if (m.buttons == MsgButtons::Ok)
            return QMessageBox::Ok;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        ADD_FAILURE() << "question with no scripted answer: " << describe(m);
        return refuse(m);
    });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler(m_previous);
    if (!m_answers.isEmpty())
        ADD_FAILURE() << m_answers.size() << " scripted answer(s) never asked for";
}

ModalScript::ModalScript()
    : m_previous(Modal::handler())
{
    Modal::setHandler([this](QDialog* d) {
        ++m_shown;
        m_titles.append(d->windowTitle());
        if (m_steps.isEmpty()) {
            ADD_FAILURE() << "dialog with no script step: " << d->windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        return m_steps.takeFirst()(d);
    });
}

ModalScript::~ModalScript()
{
    Modal::setHandler(m_previous);
    if (!m_steps.isEmpty())
        ADD_FAILURE() << m_steps.size() << " script step(s) for dialogs never shown";
}

} // namespace harness
