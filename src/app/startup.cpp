#include "startup.h"

#include "app/forms.h"
#include "app/inputmethod.h"
#include "app/login.h"
#include "app/main.h"
#include "app/splash.h"
#include "data/datafolder.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "data/schema.h"
#include "rules/admin/upgrade.h"
#include "screens/admin/databackup.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "screens/reports/mypreview.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace Startup {

namespace {
// Several desks share the server: no folder lock and nothing left to tidy
// (another desk on this machine may be writing a backup). The connection
// makes the tables of an empty database and refuses another program's.
void openServer(const InstallSettings& s)
{
    Database& db = kelvraDMForm->mainADOC;
    db.close();
    db.openServer(s.server, s.initialPassword);
    try {
        Schema::addMissingIndexes(db);
        // A school moved from an older file gains what this version keeps.
        SchemaUpgrade::run(db, s.key);
    } catch (...) {
        db.close();
        throw;
    }
}

int waiting = 0; // afterFirstPaint calls not run yet

// The window's first paint, then the rest of that turn of the event loop
// (which hands the frame on), then the call.
class AfterFirstPaint : public QObject {
public:
    // When no paint comes (a platform that does not draw the window).
    static constexpr int kLatestMs = 1000;

    AfterFirstPaint(QWidget* window, std::function<void()> fn)
        : QObject(window),
          m_window(window),
          m_fn(std::move(fn))
    {
        ++waiting;
        window->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, &AfterFirstPaint::run);
    }
    ~AfterFirstPaint() override
    {
        if (m_fn)
            --waiting;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &AfterFirstPaint::run, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide) {
            finish();
        }
        return false;
    }

private:
    void run()
    {
        if (!m_fn)
            return;
        const std::function<void()> fn = finish();
        if (m_window->isVisible())
            Kit::guarded(fn);
        // Nothing of this object is touched after fn, which may run a
        // dialog's event loop.
    }

    std::function<void()> finish()
    {
        if (m_fn)
            --waiting;
        m_window->removeEventFilter(this);
        deleteLater();
        return std::exchange(m_fn, {});
    }

    QWidget* m_window;
    std::function<void()> m_fn;
};

void openDatabase(const InstallSettings& s)
{
    if (s.isServer())
        return openServer(s);
    Database& db = kelvraDMForm->mainADOC;
    db.close();
    const QString path = s.databasePath();
    if (!DataFolder::makePrivate(s.dataDir))
        throw DbError(QStringLiteral("无法建立数据文件夹 %1。").arg(s.dataDir));
    DataFolder::checkWritable(path);
    // Before the file is read: a second program ends here, leaving it alone.
    kelvraDMForm->dataLock.take(path);
    // What a backup, restore or compaction cut short left behind.
    Maintenance::removeLeftovers(path);
    Maintenance::removeBackupLeftovers(defaultBackupFolder());
    if (!QFileInfo::exists(path)) {
        db.create(path, s.key);
        try {
            Schema::create(db, s.initialPassword);
        } catch (...) {
            // Leave no half-made file behind.
            db.close();
            QFile::remove(path);
            throw;
        }
        return;
    }
    db.open(path, s.key);
    try {
        Schema::verify(db);
        Schema::addMissingIndexes(db);
        SchemaUpgrade::run(db, s.key);
    } catch (...) {
        db.close();
        throw;
    }
}
} // namespace

bool start(const InstallSettings& settings)
{
    setInstallSettings(settings);

    splashForm = new TsplashForm;
    splashForm->show();
    QApplication::processEvents();

    kelvraDMForm = new TkelvraDMForm;
    try {
        openDatabase(settings);
    } catch (const DbError& e) {
        Messages::error(e.text());
        shutdown();
        return false;
    }

    installReportPreview();
    createForms();
    // Which engine and database this desk works on.
    mainForm->setStatusPanel(3, QLatin1Char(' ') + kelvraDMForm->mainADOC.describe());

    ApplyInputMethod(IniFile::read(settings.iniPath, QStringLiteral("kelvo"), QStringLiteral("Input")));

    LoginForm->show();
    LoginForm->Edit1->setFocus();
    // The hash check takes a moment; by then the operator may be logged in.
    afterFirstPaint(LoginForm, [] { LoginForm->showPasswordHint(); });
    return true;
}

void afterFirstPaint(QWidget* window, std::function<void()> fn) { new AfterFirstPaint(window, std::move(fn)); }

bool firstPaintPending() { return waiting > 0; }

void shutdown()
{
    destroyForms();
    closeSplash();
    delete kelvraDMForm;
    kelvraDMForm = nullptr;
}

} // namespace Startup
