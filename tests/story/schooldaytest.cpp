// A school's day at the desk through the screens, on each engine: a new
// student registers with two courses and pays, takes the receipt, checks in
// at the desk and at the front door, withdraws a course, asks for a leave; a
// reminder is noted, the evening's lists and statistics read, and the office
// backs the school up. Both engines end the day alike.
#include "screens/admin/databackup.h"
#include "screens/admin/datarestore.h"
#include "screens/admin/sjql.h"
#include "screens/admin/sjys.h"
#include "screens/attendance/mjgl.h"
#include "screens/attendance/xyskdj.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xytf.h"
#include "screens/reports/xyqktj.h"
#include "screens/reminders/xyqjs.h"
#include "screens/reminders/zjtx.h"
#include "screens/students/xyxxlr.h"
#include "app/forms.h"
#include "app/main.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "migrate/migrate.h"
#include "rules/fees/payments.h"
#include "support/emptyserver.h"
#include "support/readers.h"
#include "support/school.h"
#include "support/system.h"
#include "support/tempdb.h"
#include "widgets/moneyedit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;
using harness::ModalScript;
using harness::SystemFixture;

namespace {

// The clock's hours and the leave dates are all built from this day, so the results do not depend
// on when the test runs.
const QDate kToday(2026, 3, 10);
Money yuan(qint64 y) { return Money::fromYuan(y); }

// Runs each test once per engine. `server` holds a value only on the server engine, so the tests
// also use it as the flag for what differs between the two.
class SchoolDay : public ::testing::TestWithParam<harness::EngineKind> {
protected:
    // Declared before `sys` and not reset in TearDown, so the server database outlives the
    // application that is connected to it.
    std::optional<harness::EmptyServerDatabase> server;
    std::optional<SystemFixture> sys;

    void SetUp() override
    {
        KELV_NEED_ENGINE(GetParam());
        if (GetParam() == harness::EngineKind::Server)
            server.emplace();
        sys.emplace();
        // The connection string has to be in the settings before start(), which is where the
        // application comes up on its database.
        if (server)
            sys->settings.server = server->conninfo;
        ASSERT_TRUE(sys->start());
        sys->login();
        Clock::setFixed(QDateTime(kToday, QTime(9, 0)));
        Database& db = sys->db();
        // Automatic numbering with four digits makes the first student 0001, the number the rest
        // of the day looks for.
        db.exec(u"update [其它设置] set [自动编号]=1, [编号位数]=4"_s);
        // The two fees add up to the 1200 that the day's sums start from, and the 8 sessions are
        // what the two check-ins count down.
        school::addCourse(db, {.number = u"K01"_s, .name = u"钢琴"_s, .sessions = 8, .fee = yuan(800), .ticked = true});
        school::addCourse(db, {.number = u"K02"_s, .name = u"书法"_s, .fee = yuan(400)});
    }
    void TearDown() override
    {
        // The fixed time is set through a static call and would outlast this test, so it is
        // cleared with a null QDateTime. Resetting `sys` does nothing if SetUp stopped before
        // filling it.
        Clock::setFixed({});
        sys.reset();
    }
    Database& db() { return sys->db(); }
    qint64 count(const QString& sql) { return school::count(db(), sql); }
    // Makes the enrolment of `course` the panel's current row.
    static void selectCourse(const QString& course)
    {
        Dataset& courses = kelvraDMForm->ADOQ_xykcW;
        // Moves the cursor of the shared dataset itself, which is how the choice reaches the
        // screens. eof() is tested before the field is read, so a missing course ends the loop
        // past the last row and fails the assertion below.
        for (courses.first(); !courses.eof() && courses.asString(u"课程编号"_s) != course;)
            courses.next();
        ASSERT_FALSE(courses.eof()) << course.toStdString();
    }
};

} // namespace

// One continuous story: each step works on what the earlier ones left in the database, so moving
// or dropping a step changes the figures expected later. Each dialog gets its own block and its
// own ModalScript. The script is given its step before the button is clicked, and shown() then
// proves that exactly one dialog opened.
TEST_P(SchoolDay, FromRegistrationToTheBackupBothEnginesEndTheDayAlike)
{
    // Registration with both courses, a discount and part paid; the receipt.
    harness::CapturedPreview receipt;
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(xyxxlrForm->Edit1->text(), u"0001"_s);
            SystemFixture::type(xyxxlrForm->Edit2, u"王小明"_s);
            SystemFixture::tick(xyxxlrForm->DBGrid1, u"K01"_s);
            SystemFixture::tick(xyxxlrForm->DBGrid1, u"K02"_s);
            // 200 off and 900 paid against 800 + 400 leaves 1200 - 200 - 900 = 100 owed, the
            // figure Label20 must show once the dialog has closed.
            SystemFixture::typeMoney(xyxxlrForm->CurrencyEdit1, u"200"_s);
            SystemFixture::typeMoney(xyxxlrForm->CurrencyEdit2, u"900"_s);
            xyxxlrForm->CheckBox2->setChecked(true);
            xyxxlrForm->BitBtn1->click();
            // Hands back the result that the button's own handler left on the dialog, so the main
            // window sees the same outcome as after a real click.
            return d->result();
        });
        mainForm->BitBtn2->click();
        EXPECT_EQ(modal.shown(), 1);
    }
    EXPECT_EQ(sys->messages.count(), 0);
    // Stops here if no receipt was previewed, since the next line reads the first page of the
    // captured document.
    ASSERT_EQ(receipt.calls, 1);
    EXPECT_EQ(receipt.document.pages.at(0).find(u"QRLabel4"_s)->text, u"王小明"_s);
    EXPECT_EQ(mainForm->Label13->text(), u"0001"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"100.00元"_s);

    // A lesson checked in at the desk.
    Clock::setFixed(QDateTime(kToday, QTime(14, 0)));
    // The desk check-in is meant for the piano course, so its enrolment is made current before the
    // dialog opens.
    selectCourse(u"K01"_s);
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            xyskdjForm->BitBtn1->click();
            return d->result();
        });
        mainForm->BitBtn6->click();
        EXPECT_EQ(modal.shown(), 1);
    }
    // 8 sessions less this one leaves 7; the check-in at the door takes it to the 6 found in the
    // tables at the end of the day.
    EXPECT_EQ(sys->messages.lastText(), u"上课登记保存成功！\n剩余次数：7次"_s);

    // The next lesson at the front door, by card.
    Clock::setFixed(QDateTime(kToday, QTime(16, 0)));
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            // Shown explicitly because this step sends real key events to the edit instead of
            // setting its text.
            d->show();
            QTest::keyClicks(mjglForm->Edit1, u"0001"_s);
            // Return ends the card number, and the label then shows which student was found. The
            // step closes the dialog itself afterwards.
            QTest::keyClick(mjglForm->Edit1, Qt::Key_Return);
            EXPECT_EQ(mjglForm->Label17->text(), u"0001"_s);
            d->reject();
            return d->result();
        });
        mainForm->ToolButton3->trigger();
        EXPECT_EQ(modal.shown(), 1);
    }

    // 书法 withdrawn and its 400 paid back.
    Clock::setFixed(QDateTime(kToday, QTime(17, 0)));
    SystemFixture::lookUp(u"0001"_s);
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            d->show();
            TxytfForm* f = xytfForm;
            // Finds the row by the course name in column 2, so the order of the enrolments does
            // not matter. The check is an EXPECT because a fatal assertion needs a void function,
            // and this lambda returns the dialog's result.
            int row = -1;
            for (int r = 0; r < f->DBGrid1->model()->rowCount(); ++r)
                if (harness::cell(f->DBGrid1, r, 2) == u"书法"_s)
                    row = r;
            EXPECT_GE(row, 0);
            // visualRect() is in viewport coordinates, which is why the click goes to the viewport
            // and not to the grid.
            const QRect rect = f->DBGrid1->visualRect(f->DBGrid1->model()->index(row, 0));
            QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
            // Emptied first so that the typed 400 replaces any amount already in the edit.
            f->CurrencyEdit1->clear();
            QTest::keyClicks(f->CurrencyEdit1, u"400"_s);
            f->BitBtn1->click();
            // If the button left the dialog open, it is closed here, so the script ends either way
            // and the checks that follow report the failure.
            if (d->isVisible())
                d->reject();
            return d->result();
        });
        mainForm->BitBtn8->click();
        EXPECT_EQ(modal.shown(), 1);
    }

    // A leave for the next two days.
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            xyqjsForm->DateEdit1->setDate(kToday.addDays(1));
            xyqjsForm->DateEdit2->setDate(kToday.addDays(2));
            xyqjsForm->BitBtn1->click();
            return d->result();
        });
        mainForm->BitBtn12->click();
        EXPECT_EQ(modal.shown(), 1);
    }

    // A reminder to call the parents about the debt.
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            zjtxForm->ComboBox1->setCurrentIndex(1);
            zjtxForm->Memo1->setPlainText(u"提醒家长交清欠款"_s);
            zjtxForm->BitBtn1->click();
            return d->result();
        });
        mainForm->BitBtn9->click();
        EXPECT_EQ(modal.shown(), 1);
    }
    // The note must already be in the main window's own grid once the dialog closes; the test asks
    // for no refresh.
    EXPECT_EQ(harness::column(mainForm->DBGrid4, 3), QStringList({u"提醒家长交清欠款"_s}));

    // The evening's lists: today's payment records and the arrears, and the
    // month's new students.
    {
        ModalScript modal;
        modal.then([&](QDialog*) {
            // Two records for one student: the registration's payment and the money paid back for
            // the withdrawn course.
            EXPECT_EQ(harness::column(xyjfForm->DBGrid1, 1), QStringList({u"王小明"_s, u"王小明"_s}));
            // Owed: 1200 less the 400 withdrawn, less 200 off and 500 paid on balance.
            EXPECT_EQ(harness::column(xyjfForm->DBGrid2, 0), QStringList({u"0001"_s}));
            // Column 4 is the fee still due, 1200 - 400 = 800; column 7 is the debt, 800 - 200 -
            // 500 = 100. The withdrawal lowers fee and payment alike, so the debt stays what it
            // was after registration.
            EXPECT_EQ(harness::column(xyjfForm->DBGrid2, 4), QStringList({u"800.00"_s}));
            EXPECT_EQ(harness::column(xyjfForm->DBGrid2, 7), QStringList({u"100.00"_s}));
            xyjfForm->SpeedButton5->click();
            // The lists are only read and nothing is to be confirmed, so the step returns Rejected
            // whatever the dialog holds.
            return int(QDialog::Rejected);
        });
        mainForm->N10->trigger();
        EXPECT_EQ(modal.shown(), 1);
    }
    {
        ModalScript modal;
        modal.then([&](QDialog*) {
            EXPECT_EQ(harness::column(xyqktjForm->DBGrid1, 0), QStringList({u"0001"_s}));
            xyqktjForm->SpeedButton2->click();
            return int(QDialog::Rejected);
        });
        mainForm->N14->trigger();
        EXPECT_EQ(modal.shown(), 1);
    }

    // The day as the school's tables hold it: the same on each engine.
    struct Fact {
        // Names the fact in the trace of a failed comparison; each query must yield a single
        // number to compare with `expected`.
        const char* what;
        QString sql;
        qint64 expected;
    };
    // clang-format off
    const Fact facts[] = {
        {"students",           u"select count(*) from [学员基本信息] where [学员编号]='0001' and [学员姓名]='王小明'"_s, 1},
        {"courses kept",       u"select count(*) from [学员课程] where [学员编号]='0001'"_s,                          1},
        {"piano sessions left",u"select [有效次数] from [学员课程] where [课程编号]='K01'"_s,                          6},
        {"lessons",            u"select count(*) from [学员上课登记] where [学员编号]='0001' and [课程编号]='K01'"_s,   2},
        {"payment records",    u"select count(*) from [学员交费记录] where [学员编号]='0001'"_s,                       2},
        {"records off balance",u"select count(*) from [学员交费记录] where [欠费金额]<>[应付金额]-[优惠金额]-[实收金额]"_s, 0},
        {"leaves",             u"select count(*) from [学员请假] where [学员编号]='0001'"_s,                           1},
        {"reminders",          u"select count(*) from [事件提醒] where [学员编号]='0001'"_s,                           1},
    };
    // clang-format on
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(count(f.sql), f.expected);
    }
    // The same sums taken from the payment rules instead of a grid: 900 received less 400 paid
    // back is 500, with 100 still owed.
    const Payments::Figures panel = Payments::figures(u"0001"_s);
    EXPECT_EQ(panel.received, yuan(900 - 400));
    EXPECT_EQ(panel.debt, yuan(100));

    // The office's backup: the encrypted file, holding the day.
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            backupForm->BitBtn1->click();
            return d->result();
        });
        mainForm->N20->trigger();
        EXPECT_EQ(modal.shown(), 1);
    }
    EXPECT_EQ(sys->messages.lastText(), u"恭喜，您已经备份数据成功！"_s);
    Database backup;
    // Opened as a second database beside the live one, with the installation's own key, so the
    // comparison reads the backup file itself and not the message about it.
    backup.open(QDir(defaultBackupFolder()).filePath(u"kelv.qxb"_s), installSettings().key);
    // Compares figures table by table between the file and the live database, so on the server
    // engine this also checks the carrying over from server to file.
    for (const Schema::Table& t : Migrate::carriedTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Migrate::figures(backup, t), Migrate::figures(db(), t));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, SchoolDay, testing::ValuesIn(harness::engines()),
                         [](const auto& info) { return harness::engineName(info.param); });

// The office after hours: a restore of the morning's backup (refused while
// another desk is still connected to a server), then 数据压缩 and 数据清理,
// each saying what it did on its engine.
TEST_P(SchoolDay, TheOfficeRestoresTheBackupThenCompactsAndCleansUp)
{
    school::addStudent(db(), {u"0001"_s, u"张三"_s});
    // The enrolment's key is kept to check after the restore that this same row is back with its 8
    // sessions.
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, {.number = u"K01"_s, .name = u"钢琴"_s}, 8);
    // Triggers a menu entry, runs `step` inside the dialog it opens and expects exactly one
    // dialog. It returns only after that dialog has closed, so the messages can be read straight
    // away.
    const auto office = [&](QAction* entry, const std::function<void()>& step) {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            step();
            return d->result();
        });
        entry->trigger();
        EXPECT_EQ(modal.shown(), 1);
    };
    office(mainForm->N20, [] { backupForm->BitBtn1->click(); });
    const QString backup = QDir(defaultBackupFolder()).filePath(u"kelv.qxb"_s);
    // Added after the backup, so this student tells the two states apart: 2 students mean nothing
    // was restored, 1 means the backup is in place.
    school::addStudent(db(), {u"0002"_s, u"下午来的"_s});
    const auto restore = [&] {
        // The answer is queued before the dialog opens, so that it is ready when the restore puts
        // its question.
        sys->messages.answer(QMessageBox::Ok);
        office(mainForm->N21, [&] {
            restoreForm->Edit1->setText(backup);
            restoreForm->BitBtn1->click();
        });
    };
    if (server) {
        // A second connection stands in for the other desk, and stays open until the refusal and
        // the untouched 2 students have been checked.
        Database otherDesk;
        otherDesk.openServer(server->conninfo);
        restore();
        EXPECT_TRUE(sys->messages.lastText().startsWith(u"数据没有恢复：还有 1 台其它电脑连接着这个数据库"_s))
            << sys->messages.lastText().toStdString();
        EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 2);
        otherDesk.close();
        // The server lets go of a closed connection a moment after.
        QElapsedTimer gone;
        gone.start();
        // Counts the other sessions on this database with the same application name, leaving out
        // its own. It asks again every 20 ms for at most 5 seconds; if one is still there after
        // that, the restore below shows it.
        while (count(u"select count(*) from pg_stat_activity where datname = current_database() and pid <> "
                     "pg_backend_pid() and application_name = current_setting('application_name')"_s)
                   > 0
               && gone.elapsed() < 5000)
            QThread::msleep(20);
    }
    // The first restore on the file engine and the second on the server, where it must now go
    // through.
    restore();
    EXPECT_EQ(sys->messages.lastText(), u"恭喜，您已经恢复数据成功！"_s);
    EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 1);
    EXPECT_EQ(school::remaining(db(), k), 8);

    office(mainForm->N22, [] { sjysForm->BitBtn1->click(); });
    EXPECT_EQ(sys->messages.lastText(), server ? u"恭喜，数据库服务器已经整理完全部数据表（VACUUM (ANALYZE)）！"_s
                                               : u"恭喜，您已经压缩数据成功！"_s);
    office(mainForm->N23, [] { sjqlForm->BitBtn1->click(); });
    EXPECT_EQ(sys->messages.lastText(), u"数据清理完毕！"_s);
    // The cleanup empties the enrolments but keeps the student, so the two counts differ.
    EXPECT_EQ(count(u"select count(*) from [学员课程]"_s), 0);
    EXPECT_EQ(count(u"select count(*) from [学员基本信息]"_s), 1);
}
