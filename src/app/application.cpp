/*
 * Sets the process up once Qt's application object exists, and catches exceptions at event
 * dispatch, since they must not unwind through Qt's event loop.
 */
#include "application.h"

#include "app/appsetup.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <exception>

KelvApplication::KelvApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    AppSetup::prepare();
}

bool KelvApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Kit::showError(e);
    } catch (...) {
        Messages::show(applicationName(), QStringLiteral("发生未知错误。"), MsgIcon::Error);
    }
    // Reached after a caught exception: the event counts as unhandled.
    return false;
}
