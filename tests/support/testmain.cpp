/*
 * Runs the tests under the program's own application object, on Qt's offscreen platform unless the
 * environment names another.
 */
#include "app/application.h"
#include "support/harness.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object and set-up.
    KelvApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    harness::failUnscripted();
    return RUN_ALL_TESTS();
}
