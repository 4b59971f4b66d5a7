#pragma once
#include <QApplication>

// Shows an error that escapes a handler (an engine or conversion error) with
// its text, the way the toolkit's general error display does, and carries on.
class KelvApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
