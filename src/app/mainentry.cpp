/*
 * Refuses to start without a display (exit code 2), otherwise builds the Qt application, lets
 * Startup begin with settings from the command line (exit code 1 on failure), runs the event loop
 * and shuts down again.
 */
#include "app/application.h"
#include "rules/admin/settings.h"
#include "app/startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                            || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    // Checked before the application object exists, since Qt aborts the process when no platform
    // plugin can start.
    if (!hasDisplay) {
        const char* self = argc > 0 ? argv[0] : "kelv";
        std::fprintf(stderr,
                     "朔岚培训学校管理系统需要图形界面，但没有找到显示器（DISPLAY 未设置）。\n"
                     "请在桌面环境中运行，或者在没有显示器的机器上用：xvfb-run -a %s\n"
                     "The system needs a graphical display and none was found (DISPLAY is not set).\n"
                     "Run it on a desktop, or without one as: xvfb-run -a %s\n",
                     self, self);
        return 2;
    }
    KelvApplication app(argc, argv);
    if (!Startup::start(InstallSettings::fromArguments(app.arguments())))
        return 1;
    const int rc = app.exec();
    Startup::shutdown();
    return rc;
}
