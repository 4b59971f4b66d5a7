#pragma once
#include <QApplication>

// The program's application object, also built by the test main: it makes the
// process-wide setup (title, fonts, Chinese button texts) and shows an error
// that escapes an event handler with its text, then carries on.
class KelvApplication : public QApplication {
public:
    KelvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
