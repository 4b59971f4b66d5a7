#pragma once
#include "rules/admin/settings.h"

#include <functional>

class QWidget;

namespace Startup {

// Starts the whole system on the given settings: splash, data module and
// connection (a new database file on first start), every form, the
// configuration file and the input method, then shows the login window.
// Returns false after showing why when the database cannot be opened.
bool start(const InstallSettings& settings);
// Frees every form and the data module (tests, and the end of the program).
void shutdown();

// Runs fn once the window, just shown, is on the screen: after its first
// paint, from the event loop, under Kit::guarded; not at all when the window
// is hidden again by then. Work the operator need not wait for before seeing
// the window goes here. A window that is never painted gets fn after a
// moment all the same.
void afterFirstPaint(QWidget* window, std::function<void()> fn);
// Whether some such call is still waiting (tests wait for it).
bool firstPaintPending();

} // namespace Startup
