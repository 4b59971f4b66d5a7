#pragma once
// Starts the whole system on a temporary data folder, as a user gets it.
#include "rules/admin/settings.h"
#include "support/harness.h"

#include <QTemporaryDir>
#include <memory>

class Database;
class DBGrid;
class MoneyEdit;
class QLineEdit;

namespace harness {

class SystemFixture {
public:
    SystemFixture();
    ~SystemFixture();
    SystemFixture(const SystemFixture&) = delete;
    SystemFixture& operator=(const SystemFixture&) = delete;

    // Settings for a start; start() uses them.
    InstallSettings settings;
    bool start();
    // Picks the operator in the login list, types the password, presses 用户登陆,
    // and waits for what a login runs once the main window is on screen (the
    // daily reminder).
    void login(const QString& name = QStringLiteral("超级用户"), const QString& password = QStringLiteral("0472"));
    // Processes events until the work started after a window's first paint
    // has run (the login window's password hint, the daily reminder).
    static void waitForFirstPaint();
    Database& db();
    // An operator with the given rights (function name -> granted); other
    // functions get no row at all.
    void addOperator(const QString& name, const QString& password, const QMap<QString, bool>& rights = {});
    // Type text into a line edit as a user would (Chinese included).
    static void type(QLineEdit* edit, const QString& text);
    // Clears a money box and types the amount into it.
    static void typeMoney(MoneyEdit* box, const QString& amount);
    // The panel's number box: the number typed and Enter pressed.
    static void lookUp(const QString& number);
    // Clicks the tick of the row whose column 1 reads `course`.
    static void tick(DBGrid* grid, const QString& course);

    MessageRecorder messages;
    QTemporaryDir dir;

private:
    bool m_started = false;
};

} // namespace harness
