/*
 * Passes a dialog to the one handler kept for the whole process, or to QDialog::exec while none is
 * set.
 */
#include "modal.h"

namespace {
Modal::Handler& handler()
{
    static Modal::Handler h;
    return h;
}
} // namespace

namespace Modal {

int run(QDialog* dialog)
{
    if (handler())
        return handler()(dialog);
    return dialog->exec();
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace Modal
