#pragma once
#include "rules/admin/settings.h"

namespace Startup {

// Starts the whole system on the given settings: splash, data module and
// connection (a new database file on first start), every form, the
// configuration file and the input method, then shows the login window.
// Returns false after showing why when the database cannot be opened.
bool start(const InstallSettings& settings);
// Frees every form and the data module (tests, and the end of the program).
void shutdown();

} // namespace Startup
