/*
 * Passes a document's path to the handler set through setHandler, or, when none is set, to the
 * desktop as a local file URL.
 */
#include "widgets/desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
Desktop::Handler& handler()
{
    static Desktop::Handler h;
    return h;
}
} // namespace

namespace Desktop {

bool openDocument(const QString& path)
{
    if (handler())
        return handler()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace Desktop
