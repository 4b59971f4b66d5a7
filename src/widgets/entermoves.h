#pragma once
// Enter moves the focus to the next control in entry dialogs.
#include <QObject>

class QWidget;

class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs the behaviour on each widget; Enter in the last one is left alone.
    static void install(const QList<QWidget*>& widgets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
