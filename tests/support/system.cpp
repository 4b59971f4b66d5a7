/*
 * Drives the whole application the way a test needs it, from a start on a temporary folder to
 * typing, clicking and logging in. The constructor only fills the settings; start() brings the
 * system up, and the other steps then work on the application's global forms, so start() comes
 * first. Input goes through the real widgets, while operators and their rights are written
 * straight into the database. The destructor shuts the system down if a start was tried.
 */
#include "support/system.h"

#include "app/forms.h"
#include "app/main.h"
#include "app/login.h"
#include "app/startup.h"
#include "data/kelvradm.h"
#include "data/passwords.h"
#include "widgets/dbgrid.h"
#include "widgets/moneyedit.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace harness {

SystemFixture::SystemFixture()
{
    settings.exeDir = dir.path();
    settings.dataDir = QDir(dir.path()).filePath(QStringLiteral("data"));
    settings.key = QStringLiteral("fixture-key");
    settings.initialPassword = QStringLiteral("0472");
    settings.iniPath = QDir(dir.path()).filePath(QStringLiteral("kelv.INI"));
}

SystemFixture::~SystemFixture()
{
    if (m_started)
        Startup::shutdown();
}

bool SystemFixture::start()
{
    // Set before the call, so a start that fails half way is still shut down by the destructor.
    m_started = true;
    return Startup::start(settings);
}

Database& SystemFixture::db() { return kelvraDMForm->mainADOC; }

void SystemFixture::login(const QString& name, const QString& password)
{
    LoginForm->fillOperators();
    // An unknown name gives -1, which leaves the box with no selection.
    const int i = LoginForm->ComboBox1->findText(name);
    LoginForm->ComboBox1->setCurrentIndex(i);
    // Setting the index from code does not emit the box's activated signal, so the selection
    // handler is called directly.
    LoginForm->ComboBox1Select();
    LoginForm->Edit1->setText(password);
    LoginForm->BitBtn1->click();
    waitForFirstPaint();
}

void SystemFixture::waitForFirstPaint()
{
    for (QDeadlineTimer limit(10000); Startup::firstPaintPending() && !limit.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(Startup::firstPaintPending()) << "the work after the window's first paint did not run";
}

void SystemFixture::addOperator(const QString& name, const QString& password, const QMap<QString, bool>& rights)
{
    db().exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values (:czry,:mm)"),
              {{QStringLiteral("czry"), name}, {QStringLiteral("mm"), Passwords::hash(password)}});
    for (auto it = rights.begin(); it != rights.end(); ++it)
        db().exec(QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                                 "values (:czry,'',:gnmc,:qx)"),
                  {{QStringLiteral("czry"), name}, {QStringLiteral("gnmc"), it.key()}, {QStringLiteral("qx"), it.value()}});
}

void SystemFixture::type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // keyClicks handles Latin-1 only; commit other text through the input method.
    QInputMethodEvent ev;
    ev.setCommitString(text);
    // sendEvent delivers at once, so the text is in the edit when this returns.
    QApplication::sendEvent(edit, &ev);
}

void SystemFixture::typeMoney(MoneyEdit* box, const QString& amount)
{
    box->clear();
    QTest::keyClicks(box, amount);
}

void SystemFixture::lookUp(const QString& number)
{
    mainForm->Edit1->setText(number);
    QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
}

void SystemFixture::tick(DBGrid* grid, const QString& course)
{
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 1).data().toString() == course) {
            // The signal is emitted by hand, so the row need not be scrolled into view. The first
            // matching row wins.
            emit grid->clicked(m->index(r, 0));
            return;
        }
    FAIL() << course.toStdString();
}

} // namespace harness
