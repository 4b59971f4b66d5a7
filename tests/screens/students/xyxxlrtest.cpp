/*
 * Runs the student registration dialog in its add and edit modes and checks the fields, the money
 * figures, the messages and the rows written. A test first prepares the dialog, either through the
 * main window or by calling one of the prepare methods, then fills in fields and ticks courses,
 * and presses BitBtn1 to save or BitBtn2 to leave. Prepared directly, the dialog need not be
 * shown, so its outcome is read from result(). A successful registration writes the student, the
 * enrolments and a payment together, and the failure tests compare table digests or row counts to
 * show that a refused save leaves nothing behind. Clock, file chooser and datasets are shared
 * state, which the fixture sets up and partly resets.
 */
#include "screens/students/xyxxlr.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "data/kelvradm.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "widgets/moneyedit.h"
#include "screens/students/photo.h"
#include "screens/reports/mypreview.h"
#include "rules/students/registration.h"
#include "support/readers.h"
#include "support/realpreview.h"
#include "support/desks.h"
#include "support/school.h"
#include "support/system.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {
// The current time for every test here. Its time of day is not midnight, so the test that expects
// an enrolment stored at 00:00 can tell a date from a timestamp.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30, 5));
Money yuan(qint64 y) { return Money::fromYuan(y); }

// Starts each test with no students, automatic four-digit numbers and three courses, one of them
// inactive. The first number proposed is therefore 0001, and the course list offers two rows.
class Entry : public ::testing::Test {
protected:
    SystemFixture sys;
    // Borrowed from the global xyxxlrForm; set once the system has started and not deleted here.
    TxyxxlrForm* f = nullptr;
    void SetUp() override
    {
        // The form and the database are used below, so a failed start ends SetUp here, and
        // GoogleTest then skips the test body but still calls TearDown.
        ASSERT_TRUE(sys.start());
        sys.login();
        Clock::setFixed(kNow);
        f = xyxxlrForm;
        sys.db().exec(u"update [其它设置] set [自动编号]=1, [编号位数]=4"_s);
        // The fees are the basis of the sums in the tests: K01 at 800 and K02 at 400 yuan make
        // 1200 when both are ticked.
        school::addCourse(sys.db(), {.number = u"K01"_s,
                                     .name = u"钢琴"_s,
                                     .sessions = 8,
                                     .start = QDate(2026, 1, 1),
                                     .end = QDate(2026, 6, 30),
                                     .fee = yuan(800)});
        school::addCourse(sys.db(), {.number = u"K02"_s, .name = u"书法"_s, .fee = yuan(400)});
        school::addCourse(sys.db(),
                          {.number = u"K03"_s, .name = u"围棋"_s, .sessions = 4, .status = u"停用"_s, .fee = yuan(500)});
    }
    // Clock and chooser are process-wide, so they would carry over into later tests. GoogleTest
    // calls this after a failed ASSERT as well.
    void TearDown() override
    {
        Clock::setFixed({});
        Choosers::setHandler({});
    }
    // Toggles the row of a course, given by its number: a second call for the same course takes
    // the tick away again.
    void tick(const QString& course) { harness::SystemFixture::tick(f->DBGrid1, course); }
    static void typeMoney(MoneyEdit* e, const QString& amount) { harness::SystemFixture::typeMoney(e, amount); }
    static void lookUp(const QString& number) { harness::SystemFixture::lookUp(number); }
    int count(const QString& table) { return school::rowCount(sys.db(), table); }
    // Reads one field of a student straight from the table, past the dialog and its datasets. The
    // column name is inserted into the text because it cannot be bound.
    QVariant stored(const QString& number, const QString& column)
    {
        return sys.db().scalar(u"select [%1] from [学员基本信息] where [学员编号]=:no"_s.arg(column),
                               {{u"no"_s, number}});
    }
    // Writes a real 40 by 50 PNG into the test's own directory and returns its path. The photo
    // test compares that size with what the dialog and the viewer show.
    QString picture(const QString& name)
    {
        QImage img(40, 50, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = QDir(sys.dir.path()).filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
};
} // namespace

// Follows one registration from the main window's button to the stored rows, the receipt and the
// refreshed panel. The sums run 800 + 400 = 1200, less 200 discount leaves 1000, of which 900 is
// paid and 100 stays owed.
TEST_F(Entry, RegistrationFromThePanelFollowsTheWorkedExample)
{
    harness::CapturedPreview preview;
    // Starts at -1 so that a preview that never ran cannot be mistaken for one that counted no
    // students.
    int studentsWhilePrinting = -1;
    // Counts the students at the moment the receipt is shown, which is how the test later tells
    // that the rows were written before printing.
    preview.onPreview = [&](const ReportDocument&) { studentsWhilePrinting = count(u"学员基本信息"_s); };
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, f);
        EXPECT_TRUE(f->AddMode);
        EXPECT_EQ(f->OpenMode, 3);
        EXPECT_EQ(f->Edit1->text(), u"0001"_s);
        EXPECT_TRUE(f->Edit1->isEnabled());
        // The add layout is taller than the edit layout, which measures 336, because it includes
        // the course box and the receipt tick.
        EXPECT_EQ(f->height(), 552);
        EXPECT_TRUE(f->GroupBox3->isVisibleTo(f));
        EXPECT_TRUE(f->CheckBox2->isVisibleTo(f));
        EXPECT_FALSE(f->CheckBox2->isChecked());
        EXPECT_EQ(f->ComboBox1->currentText(), u"男"_s);
        EXPECT_EQ(f->ComboBox2->currentText(), u"正常"_s);
        EXPECT_EQ(f->ComboBox3->currentText(), u"无"_s);
        EXPECT_EQ(f->ComboBox4->currentText(), u"学生证"_s);
        EXPECT_EQ(f->DateEdit1->date(), kNow.date());
        EXPECT_EQ(f->DateEdit2->date(), QDate(1980, 1, 1));
        // The birthday is optional: its date box stays disabled until CheckBox1 is ticked, and the
        // date shown in it is only a placeholder.
        EXPECT_FALSE(f->DateEdit2->isEnabled());
        EXPECT_EQ(f->Label14->text(), u"共选课程0门"_s);
        EXPECT_EQ(f->Label15->text(), u"费用合计0元"_s);
        EXPECT_EQ(f->Label18->text(), u"欠款：0元"_s);
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 2); // active courses only
        EXPECT_TRUE(f->PhotoPath.isEmpty());

        // The blanks around the name, and around the remark further down, must not reach the
        // database.
        SystemFixture::type(f->Edit2, u" 王小明 "_s);
        f->Edit3->setText(u"13900000000"_s);
        f->CheckBox1->setChecked(true);
        EXPECT_TRUE(f->DateEdit2->isEnabled());
        f->DateEdit2->setDate(QDate(2012, 5, 6));
        f->ComboBox3->setCurrentText(u"互联网"_s);
        tick(u"K01"_s);
        tick(u"K02"_s);
        EXPECT_EQ(f->Label14->text(), u"共选课程2门"_s);
        EXPECT_EQ(f->Label15->text(), u"费用合计1200元"_s);
        // The amount received follows the total as courses are ticked, so nothing is owed until
        // the user types a smaller amount.
        EXPECT_EQ(f->CurrencyEdit2->value(), yuan(1200));
        EXPECT_EQ(f->Label18->text(), u"欠款：0元"_s);
        typeMoney(f->CurrencyEdit1, u"200"_s);
        // Typing the discount lowers the proposed amount as well, 1200 - 200 = 1000, and still
        // leaves no debt.
        EXPECT_EQ(f->CurrencyEdit2->value(), yuan(1000));
        typeMoney(f->CurrencyEdit2, u"900"_s);
        // Now the amount itself is typed, and the rest becomes debt: 1200 - 200 - 900 = 100.
        EXPECT_EQ(f->Label18->text(), u"欠款：100元"_s);
        f->Edit7->setText(u" 报名 "_s);
        f->CheckBox2->setChecked(true);
        f->BitBtn1->click();
        return d->result();
    });
    mainForm->BitBtn2->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(f->result(), QDialog::Accepted);

    EXPECT_EQ(stored(u"0001"_s, u"学员姓名"_s).toString(), u"王小明"_s);
    EXPECT_EQ(stored(u"0001"_s, u"入学时间"_s).toDateTime(), QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_EQ(stored(u"0001"_s, u"学员生日"_s).toDateTime(), QDateTime(QDate(2012, 5, 6), QTime(0, 0)));
    EXPECT_EQ(stored(u"0001"_s, u"报名途径"_s).toString(), u"互联网"_s);
    Dataset& q = kelvraDMForm->ADOQ_change;
    // ADOQ_change is a shared dataset of the data module, used here for two queries in turn and
    // closed again afterwards.
    q.openSql(u"select * from [学员交费记录] where [学员编号]='0001'"_s);
    ASSERT_EQ(q.recordCount(), 1);
    // The amount due is stored before the discount, so the four figures fit together as 1200 = 200
    // + 900 + 100.
    EXPECT_EQ(q.asMoney(u"应付金额"_s), yuan(1200));
    EXPECT_EQ(q.asMoney(u"优惠金额"_s), yuan(200));
    EXPECT_EQ(q.asMoney(u"实收金额"_s), yuan(900));
    EXPECT_EQ(q.asMoney(u"欠费金额"_s), yuan(100));
    EXPECT_EQ(q.asString(u"备注"_s), u"报名"_s);
    EXPECT_EQ(q.asString(u"学员姓名"_s), u"王小明"_s);
    q.openSql(u"select [学费] from [学员课程] where [学员编号]='0001' order by [课程编号]"_s);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(800));
    q.next();
    EXPECT_EQ(q.asMoney(u"学费"_s), yuan(400));
    q.close();

    // The receipt came after the commit, with the registration's summary.
    ASSERT_EQ(preview.calls, 1);
    // One student was already in the table when the preview opened; with the rows written after
    // printing it would have been 0.
    EXPECT_EQ(studentsWhilePrinting, 1);
    const ReportPage& page = preview.document.pages.at(0);
    EXPECT_EQ(page.find(u"QRLabel4"_s)->text, u"王小明"_s);
    // The summary mixes two formats: total and debt as on the dialog's labels, without decimals,
    // discount and payment with two.
    EXPECT_EQ(page.find(u"QRLabel12"_s)->text,
              u"共选课程2门  费用合计1200元  优惠金额：200.00  实收金额：900.00  欠款：100元"_s);
    EXPECT_EQ(page.named(u"QRDBText1"_s).size(), 2u);

    // The whole panel now shows the new student.
    EXPECT_EQ(mainForm->Label13->text(), u"0001"_s);
    EXPECT_EQ(mainForm->Label14->text(), u"王小明"_s);
    EXPECT_EQ(mainForm->Label20->text(), u"100.00元"_s);
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(mainForm->DBGrid3->model()->rowCount(), 1);
    // The list of courses to tick is open only while a registration is in progress and must be
    // closed once it is saved.
    EXPECT_FALSE(kelvraDMForm->ADODS_xzkc.isOpen());

    // The next proposal follows on.
    ASSERT_TRUE(f->prepareAddFromPanel());
    EXPECT_EQ(f->Edit1->text(), u"0002"_s);
}

// The proposal is the highest whole number plus one, padded to the set width: after 0001 and 0002
// comes 0003. With automatic numbering off, the box stays empty for the user to fill.
TEST_F(Entry, NumberingFollowsTheSettings)
{
    school::addStudent(sys.db(), {u"0001"_s, u"甲"_s});
    school::addStudent(sys.db(), {u"0002"_s, u"乙"_s});
    f->prepareAddFromPanel();
    EXPECT_EQ(f->Edit1->text(), u"0003"_s);
    sys.db().exec(u"update [其它设置] set [自动编号]=0, [编号位数]=0"_s);
    f->prepareAddFromPanel();
    EXPECT_TRUE(f->Edit1->text().isEmpty());
    // A number with a letter first in order: the highest whole number counts.
    sys.db().exec(u"update [其它设置] set [自动编号]=1, [编号位数]=4"_s);
    school::addStudent(sys.db(), {u"A12"_s, u"丙"_s});
    f->prepareAddFromPanel();
    EXPECT_EQ(f->Edit1->text(), u"0003"_s);
    EXPECT_EQ(sys.messages.count(), 0);
    // Nothing to count on: the add still opens, says why, and waits for a number.
    school::addStudent(sys.db(), {u"99999999999999999999"_s, u"丁"_s});
    // Leaves a table whose largest number, twenty nines, is beyond a 64-bit integer, next to one
    // that is no number at all. The dialog must warn once and open with an empty box instead of
    // proposing a wrong number.
    sys.db().exec(u"delete from [学员基本信息] where [学员编号]='A12'"_s);
    sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名]) values ('B','戊')"_s);
    EXPECT_TRUE(f->prepareAddFromPanel());
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(f->Edit1->text().isEmpty());
}

// Each refusal must name its reason, put the focus on the box to correct and write nothing. The
// third case has blanks around 0001, so the duplicate is found only if the number is trimmed
// before it is compared.
TEST_F(Entry, RefusalsWriteNothing)
{
    school::addStudent(sys.db(), {u"0001"_s, u"甲"_s});
    struct Case {
        QString number, name, message;
        QWidget* focus;
    };
    const Case cases[] = {
        {u"  "_s, u"王"_s, u"学员编号不能为空！"_s, f->Edit1},
        {u"0009"_s, u"  "_s, u"学员姓名不能为空！"_s, f->Edit2},
        {u" 0001 "_s, u"王"_s, u"重复的学员编号！"_s, f->Edit1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        sys.messages.clear();
        f->prepareAddFromPanel();
        // A course is ticked so that a save which stopped halfway would show up in the enrolment
        // table.
        tick(u"K01"_s);
        f->Edit1->setText(c.number);
        f->Edit2->setText(c.name);
        f->BitBtn1->click();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), c.message);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        // Asks the dialog for its own focus widget, which works although the window was not shown
        // in this test.
        EXPECT_EQ(f->focusWidget(), c.focus);
        // The one student is the seeded 0001.
        EXPECT_EQ(count(u"学员基本信息"_s), 1);
        EXPECT_EQ(count(u"学员课程"_s), 0);
        EXPECT_EQ(count(u"学员交费记录"_s), 0);
    }
}

// The number proposed is registered at another desk before this one saves:
// the save is refused in words with nothing of it written, and the box
// offers the next number, with which the retry registers.
TEST_F(Entry, ANumberRegisteredAtAnotherDeskMeanwhileIsRefusedAndTheNextOffered)
{
    f->prepareAddFromPanel();
    ASSERT_EQ(f->Edit1->text(), u"0001"_s);
    // A second desk on the same database. It registers 0001 after this dialog has already proposed
    // that number, so the check has to happen at saving time and not only when the dialog opens.
    harness::Desk other(harness::SchoolDatabase::ofProgram());
    Registration::Student first;
    first.number = u"0001"_s;
    first.name = u"乙"_s;
    first.enrolled = kNow.date();
    // An empty string from act() means that the other registration went through.
    ASSERT_EQ(other.act([&] { return Registration::add(first, {}, Money(), Money(), yuan(100), {}, u"超级用户"_s); }),
              QString());
    // The dialog was not run by exec(), so its result is set by hand; what is read after the save
    // then comes from that save.
    f->setResult(QDialog::Rejected);
    f->Edit2->setText(u"王"_s);
    tick(u"K01"_s);
    // Taken after the other desk's rows and after the tick, so that a difference could only come
    // from the refused save.
    const auto before = harness::tableDigests(sys.db());
    f->BitBtn1->click();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), u"重复的学员编号！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(f->focusWidget(), f->Edit1);
    EXPECT_EQ(harness::tableDigests(sys.db()), before);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(f->Edit1->text(), u"0002"_s);
    // Pressed again with nothing retyped: name and tick must have survived the refusal, and the
    // number is the newly offered 0002.
    f->BitBtn1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(stored(u"0001"_s, u"学员姓名"_s).toString(), u"乙"_s);
    EXPECT_EQ(stored(u"0002"_s, u"学员姓名"_s).toString(), u"王"_s);
    EXPECT_EQ(count(u"学员课程"_s), 1);
    // Two payments, one for each student, but a single enrolment, because the other desk
    // registered its student without courses.
    EXPECT_EQ(count(u"学员交费记录"_s), 2);
}

// A student without courses still gets a payment record, with zero due, discount, received and
// owed. The birthday was not ticked, so it is stored as null and not as the date shown in the
// disabled box.
TEST_F(Entry, NoCourseTickedStillRecordsOnePayment)
{
    f->prepareAddFromPanel();
    f->Edit2->setText(u"王"_s);
    f->BitBtn1->click();
    EXPECT_EQ(count(u"学员课程"_s), 0);
    ASSERT_EQ(count(u"学员交费记录"_s), 1);
    EXPECT_EQ(Values::asMoney(
                  sys.db().scalar(u"select [应付金额]+[优惠金额]+[实收金额]+[欠费金额] from [学员交费记录]"_s)),
              Money());
    EXPECT_TRUE(stored(u"0001"_s, u"学员生日"_s).isNull());
}

// A tick the file refused changes nothing: the labels, the proposed amount,
// the payment record and the enrolments follow the ticked rows, whatever
// clicks came before and after it.
TEST_F(Entry, AFailedTickLeavesTheFiguresWithTheTickedRows)
{
    // One click on a course row; with fails set, the database refuses the statement behind it, and
    // the row has to keep the state it had before.
    struct Click {
        const char* course;
        bool fails;
    };
    // The expected courses follow from the clicks that succeeded. In "a failed untick", K01 and
    // K02 are ticked and taking K01 away fails, so both stay and the total remains 800 + 400 =
    // 1200.
    struct Case {
        const char* what;
        QList<Click> clicks;
        QStringList courses; // enrolled afterwards, by number
        qint64 total;        // 应付金额, in yuan
    };
    // clang-format off
    const Case cases[] = {
        {"a failed tick, then the same tick", {{"K01", false}, {"K02", true}, {"K02", false}}, {u"K01"_s, u"K02"_s}, 1200},
        {"a failed first tick, then another", {{"K01", true}, {"K02", false}}, {u"K02"_s}, 400},
        {"a failed untick", {{"K01", false}, {"K02", false}, {"K01", true}}, {u"K01"_s, u"K02"_s}, 1200},
        {"a failed tick, then an untick", {{"K01", false}, {"K02", true}, {"K01", false}}, {}, 0},
        {"failed twice, then ticked", {{"K02", true}, {"K02", true}, {"K02", false}, {"K01", false}}, {u"K01"_s, u"K02"_s}, 1200},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys.messages.clear();
        f->prepareAddFromPanel();
        // Each case ends in a saved registration, so the next one is offered a new number. It is
        // kept here to find this case's rows afterwards.
        const QString number = f->Edit1->text();
        f->Edit2->setText(u"王"_s);
        int failures = 0;
        for (const Click& k : c.clicks) {
            if (k.fails) {
                // Makes the very next statement fail, which is the first one the click runs.
                sys.db().failNthStatement(1);
                ++failures;
            }
            tick(QString::fromLatin1(k.course));
            // After a click that was to fail this shows that the failure was used up, so it cannot
            // hit the save later on.
            EXPECT_FALSE(sys.db().failurePending());
        }
        // One message for each failed click and none for the others.
        ASSERT_EQ(sys.messages.count(), failures);
        const QString total = QString::number(c.total);
        EXPECT_EQ(f->Label14->text(), u"共选课程%1门"_s.arg(c.courses.size()));
        EXPECT_EQ(f->Label15->text(), u"费用合计%1元"_s.arg(total));
        // The proposed payment is the total as well, so a failed click may change neither this box
        // nor the labels.
        EXPECT_EQ(f->CurrencyEdit2->value(), yuan(c.total));
        EXPECT_EQ(f->Label18->text(), u"欠款：0元"_s);
        f->BitBtn1->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select [应付金额] from [学员交费记录] where [学员编号]=:no"_s,
                                                  {{u"no"_s, number}})),
                  yuan(c.total));
        QStringList courses;
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select [课程编号] from [学员课程] where [学员编号]=:no order by [课程编号]"_s, {{u"no"_s, number}});
        for (q.first(); !q.eof(); q.next())
            courses << q.asString(u"课程编号"_s);
        q.close();
        // Labels and stored rows are checked separately, as either could drift from the ticks
        // without the other.
        EXPECT_EQ(courses, c.courses);
    }
}

// The receipt's real preview over the real registration dialog, driven
// through the windows: it takes the keys at once, and the student and the
// payment are written once.
TEST_F(Entry, TheReceiptPreviewTakesTheKeysAndTheStudentIsRegisteredOnce)
{
    using harness::PreviewWatch;
    harness::RealDialogs real;
    PreviewWatch watch;
    bool previewed = false;
    // Queued before the button is clicked, because that click blocks in the dialog's event loop;
    // the timer fires once that loop runs.
    QTimer::singleShot(0, f, [&] {
        // Closes the dialog however this function is left. After a failed ASSERT the dialog would
        // otherwise stay open and the click below would not return.
        const auto closeDialog = qScopeGuard([&] {
            if (f->isVisible())
                static_cast<QDialog*>(f)->done(QDialog::Rejected); // past the question of unsaved typing
        });
        ASSERT_TRUE(f->isVisible());
        f->Edit2->setText(u"王"_s);
        tick(u"K02"_s);
        f->CheckBox2->setChecked(true);
        // The same arrangement one level deeper: saving opens the preview, which blocks in turn,
        // and this timer runs inside its event loop.
        QTimer::singleShot(0, f, [&] {
            const auto guard = qScopeGuard(&PreviewWatch::closeAll);
            const QList<TVeskPreview*> open = PreviewWatch::open();
            ASSERT_EQ(open.size(), 1);
            TVeskPreview* preview = open[0];
            previewed = true;
            // The save button is disabled while the preview is up, so Enter or Space cannot press
            // it a second time.
            EXPECT_FALSE(f->BitBtn1->isEnabled());
            // Return and Space are the keys that would press a focused button. Both go to wherever
            // the focus is, which must remain in the preview.
            for (int key : {Qt::Key_Return, Qt::Key_Space}) {
                SCOPED_TRACE(key);
                PreviewWatch::keyToFocus(preview, key);
                EXPECT_EQ(QGuiApplication::focusWindow(), preview->windowHandle());
            }
            EXPECT_FALSE(watch.wasBlocked(preview));
            EXPECT_TRUE(watch.wasBlocked(f));
            // Read while the preview is still open: student and payment are already written, and
            // only once despite the keys.
            EXPECT_EQ(count(u"学员基本信息"_s), 1);
            EXPECT_EQ(count(u"学员交费记录"_s), 1);
            PreviewWatch::click(preview->BitBtn1);
            EXPECT_FALSE(preview->isVisible());
        });
        // Returns only after the preview has been closed, so the timer for it had to be queued
        // first.
        PreviewWatch::click(f->BitBtn1);
    });
    mainForm->BitBtn2->click();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // Enabled again once the preview is gone; otherwise the dialog, which is reused, could not
    // save the next student.
    EXPECT_TRUE(f->BitBtn1->isEnabled());
    EXPECT_EQ(count(u"学员基本信息"_s), 1);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
    EXPECT_EQ(count(u"学员课程"_s), 1);
    EXPECT_EQ(sys.messages.count(), 0);
}

// Edits a student who has an enrolment and a payment. Only the student's own row may change: the
// other two tables keep even the old name 张三.
TEST_F(Entry, EditFromThePanelRewritesTheParticularsOnly)
{
    school::addStudent(sys.db(),
                       {.number = u"0005"_s, .name = u"张三"_s, .enrolled = QDate(2026, 9, 1), .address = u"杭州"_s});
    school::addPayment(sys.db(), u"0005"_s, u"张三"_s, yuan(800), {}, yuan(500));
    sys.db().exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[学费],[有效次数]) "
                  "values ('0005','张三','K01','钢琴',80000,8)"_s);
    // With no student chosen the button must only warn. No dialog script exists at this point
    // because none is to open.
    mainForm->BitBtn3->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    lookUp(u"0005"_s);
    // Joins number, name and fee of the enrolments into one string, so a single comparison after
    // the edit covers all of them; the payments are treated the same way.
    const QByteArray enrolments
        = sys.db().scalar(u"select group_concat([学员编号]||[学员姓名]||[学费]) from [学员课程]"_s).toByteArray();
    const QByteArray payments
        = sys.db().scalar(u"select group_concat([学员编号]||[学员姓名]||[实收金额]) from [学员交费记录]"_s).toByteArray();
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_FALSE(f->AddMode);
        EXPECT_EQ(f->OpenMode, 3);
        EXPECT_EQ(f->height(), 336);
        EXPECT_FALSE(f->GroupBox3->isVisibleTo(f));
        EXPECT_FALSE(f->CheckBox2->isVisibleTo(f));
        EXPECT_FALSE(f->Edit1->isEnabled());
        EXPECT_EQ(f->Edit1->text(), u"0005"_s);
        EXPECT_EQ(f->Edit2->text(), u"张三"_s);
        EXPECT_EQ(f->Edit3->text(), u"13800000000"_s);
        EXPECT_EQ(f->Edit6->text(), u"杭州"_s);
        // Differs from the fixed current date, so it shows that the box was filled from the record
        // and not with the default for a new student.
        EXPECT_EQ(f->DateEdit1->date(), QDate(2026, 9, 1));
        // No birthday: 1980-01-01, unticked, disabled.
        EXPECT_FALSE(f->CheckBox1->isChecked());
        EXPECT_FALSE(f->DateEdit2->isEnabled());
        EXPECT_EQ(f->DateEdit2->date(), QDate(1980, 1, 1));
        EXPECT_EQ(f->ComboBox4->currentText(), u"学生证"_s);
        f->Edit1->setText(u"9999"_s); // disabled, but even so
        f->Edit2->setText(u"张珊"_s);
        f->ComboBox2->setCurrentText(u"已毕业"_s);
        f->BitBtn1->click();
        return d->result();
    });
    mainForm->BitBtn3->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The number box is never the key of an edit.
    EXPECT_EQ(count(u"学员基本信息"_s), 1);
    // Found under 0005 although 9999 was put into the number box, so the update uses the number
    // the dialog was opened with.
    EXPECT_EQ(stored(u"0005"_s, u"学员姓名"_s).toString(), u"张珊"_s);
    EXPECT_EQ(stored(u"0005"_s, u"学员状态"_s).toString(), u"已毕业"_s);
    EXPECT_EQ(sys.db().scalar(u"select group_concat([学员编号]||[学员姓名]||[学费]) from [学员课程]"_s).toByteArray(),
              enrolments);
    EXPECT_EQ(
        sys.db().scalar(u"select group_concat([学员编号]||[学员姓名]||[实收金额]) from [学员交费记录]"_s).toByteArray(),
        payments);
    // The panel has to show the new name and status without another lookup.
    EXPECT_EQ(mainForm->Label14->text(), u"张珊"_s);
    EXPECT_EQ(mainForm->Label17->text(), u"已毕业"_s);
}

// Picks, views and clears a photo by N1, N2 and N3. What is stored is the path of the file, so the
// test also covers a path whose file has disappeared.
TEST_F(Entry, PhotoMenu)
{
    const QString first = picture(u"一.png"_s);
    QString answer = first;
    // The handler reads answer by reference, so the test changes the user's next choice by
    // assigning to it; an empty string means cancelled.
    Choosers::setHandler([&](Choosers::Kind kind, const QString&) {
        EXPECT_EQ(kind, Choosers::Kind::Picture);
        return answer;
    });
    f->prepareAddFromPanel();
    f->N1->trigger();
    EXPECT_EQ(f->PhotoPath, first);
    EXPECT_EQ(f->Image1->pixmap().size(), QSize(40, 50));
    // Cancelled: nothing changes. Not a picture: said, nothing changes.
    answer.clear();
    f->N1->trigger();
    EXPECT_EQ(f->PhotoPath, first);
    answer = QDir(sys.dir.path()).filePath(u"bad.png"_s);
    QFile bad(answer);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists and can be opened but holds plain text, so the refusal has to come from
    // reading it as a picture.
    bad.write("no picture");
    bad.close();
    f->N1->trigger();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().startsWith(u"照片文件无法显示"_s));
    EXPECT_EQ(f->PhotoPath, first);

    // 查看照片 shows it full size.
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, photoForm);
        EXPECT_EQ(photoForm->size(), QSize(40, 50));
        return int(QDialog::Rejected);
    });
    f->N2->trigger();
    EXPECT_EQ(modal.shown(), 1);

    f->Edit2->setText(u"王"_s);
    f->BitBtn1->click();
    EXPECT_EQ(stored(u"0001"_s, u"学员照片"_s).toString(), first);

    // The picture gone: the edit opens with no picture and keeps the path.
    QFile::remove(first);
    // A missing file must not stop the edit. The path is kept, and saving writes it back, so a
    // photo on a drive that is away for a while is not lost from the record.
    ASSERT_TRUE(f->prepareEditFromPanel(u"0001"_s));
    EXPECT_TRUE(f->Image1->pixmap().isNull());
    EXPECT_EQ(f->PhotoPath, first);
    f->N2->trigger(); // nothing to show
    f->BitBtn1->click();
    EXPECT_EQ(stored(u"0001"_s, u"学员照片"_s).toString(), first);
    // Cleared: stored empty.
    ASSERT_TRUE(f->prepareEditFromPanel(u"0001"_s));
    // Clearing is the one step that empties the stored path, unlike a file that cannot be found.
    f->N3->trigger();
    f->BitBtn1->click();
    EXPECT_EQ(stored(u"0001"_s, u"学员照片"_s).toString(), QString());
    // A number with no student cannot be edited, and the caller learns it from the return value.
    EXPECT_FALSE(f->prepareEditFromPanel(u"0999"_s));
}

// Checks the openers used by the roster and the list of prospects. Each has to ask for the
// operator's right itself and return false when it is missing; OpenMode then records the origin, 1
// for the roster and 2 for a prospect, against 3 for the panel.
TEST_F(Entry, RosterAndProspectOpenersRunTheirGates)
{
    sys.db().exec(u"insert into [意向学员] ([学员姓名],[联系电话],[联系地址],[增加日期],[备注信息]) "
                  "values ('赵六','13700000000','西湖区','2026-03-01','想学钢琴')"_s);
    sys.db().exec(u"insert into [意向学员] ([学员姓名]) values ('钱七')"_s);
    // May open both lists but neither add nor edit students, so the refusals below come from the
    // openers and not from the lists.
    sys.addOperator(u"王老师"_s, u"pw"_s, {{u"学员基本信息"_s, true}, {u"意向学员"_s, true}});
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(u"王老师"_s));
        reloginForm->Edit1->setText(u"pw"_s);
        reloginForm->BitBtn1->click();
        return d->result();
    });
    mainForm->ToolButton9->trigger();
    // The rest makes sense only for this operator; the former one could have rights that hide a
    // missing gate.
    ASSERT_EQ(LoginForm->OperatorName, u"王老师"_s);

    Dataset& prospects = kelvraDMForm->ADODS_yxxy;
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    prospects.open();
    school::addStudent(sys.db(), {u"0001"_s, u"甲"_s});
    roster.open();
    EXPECT_FALSE(f->prepareAddFromRoster());
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行添加学员操作！"_s);
    EXPECT_FALSE(f->prepareEditFromRoster(roster));
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行修改学员操作！"_s);
    EXPECT_FALSE(f->prepareAddFromProspect(prospects));
    EXPECT_EQ(sys.messages.count(), 3);

    sys.db().exec(u"insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) values "
                  "('王老师','','添加学员',1),('王老师','','修改学员',1)"_s);
    // The rights were added to the table after the login and have to count at once.
    ASSERT_TRUE(f->prepareEditFromRoster(roster));
    EXPECT_EQ(f->OpenMode, 1);
    EXPECT_EQ(f->Edit2->text(), u"甲"_s);
    ASSERT_TRUE(f->prepareAddFromRoster());
    EXPECT_EQ(f->OpenMode, 1);
    EXPECT_EQ(f->Edit1->text(), u"0002"_s);

    prospects.first();
    ASSERT_TRUE(f->prepareAddFromProspect(prospects));
    EXPECT_TRUE(f->AddMode);
    EXPECT_EQ(f->OpenMode, 2);
    // Still 0002: the add prepared just before was not saved, so it used up no number.
    EXPECT_EQ(f->Edit1->text(), u"0002"_s);
    EXPECT_EQ(f->Edit2->text(), u"赵六"_s);
    EXPECT_EQ(f->Edit3->text(), u"13700000000"_s);
    EXPECT_EQ(f->Edit6->text(), u"西湖区"_s);
    EXPECT_EQ(f->Memo1->toPlainText(), u"想学钢琴"_s);
    tick(u"K02"_s);
    f->BitBtn1->click();
    EXPECT_EQ(stored(u"0002"_s, u"学员姓名"_s).toString(), u"赵六"_s);
    // Registering turns the prospect into a student, so 赵六 leaves the prospect table and only 钱七
    // remains. The open prospect list must show that as well.
    EXPECT_EQ(sys.db().scalar(u"select group_concat([学员姓名]) from [意向学员]"_s).toString(), u"钱七"_s);
    EXPECT_EQ(prospects.recordCount(), 1);
    // The roster shows the new student.
    EXPECT_TRUE(roster.isOpen());
    EXPECT_EQ(roster.recordCount(), 2);
    // The payment names the operator who is logged in now, not the one the fixture started with.
    EXPECT_EQ(sys.db().scalar(u"select [操作员] from [学员交费记录]"_s).toString(), u"王老师"_s);
}

// Lets the payment insert fail while student and courses belong to the same save. The whole save
// must be taken back, and the open roster must keep its one row.
TEST_F(Entry, AFailedRegistrationLeavesTheFileAndTheRosterAsTheyWere)
{
    school::addStudent(sys.db(), {u"0001"_s, u"甲"_s});
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    roster.open();
    f->prepareAddFromPanel();
    f->setResult(QDialog::Rejected);
    f->Edit2->setText(u"王"_s);
    tick(u"K01"_s);
    tick(u"K02"_s);
    // A trigger fails every payment insert until it is dropped, wherever that insert stands among
    // the statements, so the test does not depend on their number or order.
    sys.db().exec(u"create trigger [full] before insert on [学员交费记录] begin select raise(abort, '磁盘已满'); end"_s);
    const auto before = harness::tableDigests(sys.db());
    f->BitBtn1->click();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(u"磁盘已满"_s));
    EXPECT_EQ(harness::tableDigests(sys.db()), before);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_TRUE(roster.isOpen());
    EXPECT_EQ(roster.recordCount(), 1);
    // Once the fault is gone, a retry registers once.
    sys.db().exec(u"drop trigger [full]"_s);
    // Nothing is entered again, so name and ticks must have outlived the failure: the save brings
    // both courses and a single payment.
    f->BitBtn1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(count(u"学员基本信息"_s), 2);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
}

TEST_F(Entry, EnterMovesOnExceptInTheMemo)
{
    f->prepareAddFromPanel();
    f->show();
    // Focus changes and key presses need an active window, so the test waits for that before it
    // sends any.
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->Edit1->setFocus();
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
    EXPECT_TRUE(f->isVisible()); // no button took the Enter
    f->Memo1->setFocus();
    QTest::keyClicks(f->Memo1, u"a"_s);
    QTest::keyClick(f->Memo1, Qt::Key_Return);
    QTest::keyClicks(f->Memo1, u"b"_s);
    // In the memo, Enter adds a line and keeps the focus, where in Edit1 it moved on to Edit2.
    EXPECT_EQ(f->Memo1->toPlainText(), u"a\nb"_s);
    EXPECT_EQ(QApplication::focusWidget(), f->Memo1);
    sys.messages.answer(QMessageBox::Yes); // drop what was typed
    f->BitBtn2->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(count(u"学员基本信息"_s), 0);
}

TEST_F(Entry, EveryStatementOfARegistrationCanFailAndTheDialogStaysForTheRetry)
{
    ASSERT_TRUE(f->prepareAddFromRoster());
    f->Edit2->setText(u"王小明"_s);
    tick(u"K01"_s);
    tick(u"K02"_s);
    typeMoney(f->CurrencyEdit1, u"200"_s);
    typeMoney(f->CurrencyEdit2, u"900"_s);
    EXPECT_EQ(f->ComboBox5->currentText(), u"现金"_s);
    f->ComboBox5->setCurrentText(u"银行卡"_s);
    // Repeats the save with a failure placed at one statement after another. The first function is
    // the attempt, the second checks a failed one; the result Accepted afterwards shows that the
    // last attempt went through.
    const int statements = harness::failEachStatement(
        sys.db(),
        [&] {
            // Reset before each attempt, so that result and message count speak for this attempt
            // alone.
            f->setResult(QDialog::Rejected);
            sys.messages.clear();
            f->BitBtn1->click();
        },
        [&] {
            EXPECT_EQ(sys.messages.count(), 1);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(f->result(), QDialog::Rejected);
        });
    // A lower bound, so the test cannot pass on a run in which hardly any statement was made to
    // fail.
    EXPECT_GE(statements, 8);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // Rows left over from a failed attempt would raise these counts above one student, two courses
    // and one payment.
    EXPECT_EQ(count(u"学员基本信息"_s), 1);
    EXPECT_EQ(count(u"学员课程"_s), 2);
    EXPECT_EQ(count(u"学员交费记录"_s), 1);
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select [欠费金额] from [学员交费记录]"_s)), yuan(100));
    // The one receipt, numbered first of the year, with both courses.
    EXPECT_EQ(count(u"收据"_s), 1);
    // The receipt number is the year and a six-digit counter, here 2026-000001. That it is still
    // the first shows that the failed attempts used up no number.
    EXPECT_EQ(sys.db().scalar(u"select [交费方式]||' '||[收据号] from [收据]"_s).toString(),
              u"银行卡 "_s + QString::number(Clock::today().year()) + u"-000001"_s);
    EXPECT_EQ(count(u"收据明细"_s), 2);
}

TEST_F(Entry, ADiscountBeyondTheTotalOrATotalBeyondTheBoxesIsRefused)
{
    // The fee is chosen to fit the boxes on its own and to exceed them together with K02.
    school::addCourse(sys.db(), {.number = u"K05"_s, .name = u"全年班"_s, .fee = yuan(999'999'700)});
    f->prepareAddFromPanel();
    f->Edit2->setText(u"王"_s);
    tick(u"K02"_s);
    // The discount of 1500 is more than the 400 due. It can be typed, but the save refuses it and
    // puts the focus on that box.
    typeMoney(f->CurrencyEdit1, u"1500"_s);
    f->BitBtn1->click();
    EXPECT_EQ(sys.messages.lastText(), u"优惠金额不能大于费用合计！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(f->focusWidget(), f->CurrencyEdit1);
    EXPECT_EQ(count(u"学员基本信息"_s), 0);
    EXPECT_EQ(count(u"学员交费记录"_s), 0);

    // 400 + 999999700 passes what the boxes hold: the tick is undone.
    sys.messages.clear();
    typeMoney(f->CurrencyEdit1, u"400"_s);
    tick(u"K05"_s);
    // The sum would be 1000000100, above the limit of 999999999.99 named in the message, so label
    // and total must stay with the one course that was ticked before.
    EXPECT_EQ(sys.messages.lastText(), u"金额超出范围：最多999999999.99元（两位小数）。"_s);
    EXPECT_EQ(f->Label14->text(), u"共选课程1门"_s);
    EXPECT_EQ(f->Label15->text(), u"费用合计400元"_s);
    // A discount equal to the total is the whole fee off.
    f->BitBtn1->click();
    // 400 off a fee of 400 is allowed, the limit being inclusive; nothing is received and the
    // enrolment is still written.
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select [优惠金额] from [学员交费记录]"_s)), yuan(400));
    EXPECT_EQ(Values::asMoney(sys.db().scalar(u"select [实收金额] from [学员交费记录]"_s)), Money());
    EXPECT_EQ(count(u"学员课程"_s), 1);
}

// Leaving with what was typed and not saved asks first; No keeps the dialog
// and what is in it. Nothing typed: it closes at once.
TEST_F(Entry, LeavingWithUnsavedTypingAsksFirst)
{
    const QString question = u"放弃已输入的内容吗？"_s;
    f->prepareAddFromPanel();
    ASSERT_TRUE(harness::showActive(f));
    f->BitBtn2->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(sys.messages.count(), 0);

    using Leave = std::function<void()>;
    // The three ways out must ask the same question. Esc goes to the widget with the focus, as a
    // real key press would.
    const QList<std::pair<const char*, Leave>> ways = {
        {"退出", [&] { f->BitBtn2->click(); }},
        {"Esc", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"close box", [&] { f->close(); }},
    };
    for (const auto& [how, leave] : ways) {
        SCOPED_TRACE(how);
        sys.messages.clear();
        // The dialog is reused, so each pass prepares it afresh; otherwise the typing of the
        // previous pass would still count as unsaved.
        f->prepareAddFromPanel();
        ASSERT_TRUE(harness::showActive(f));
        f->Edit2->setFocus();
        sys.type(f->Edit2, u"王小明"_s);
        tick(u"K01"_s);
        // No must bring the user back to a dialog that still holds the name and the ticked course,
        // which is checked before the second attempt answers Yes.
        sys.messages.answer(QMessageBox::No);
        leave();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), question);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
        EXPECT_EQ(sys.messages.last().buttons, MsgButtons::YesNo);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->Edit2->text(), u"王小明"_s);
        EXPECT_EQ(f->Label14->text(), u"共选课程1门"_s);
        sys.messages.answer(QMessageBox::Yes);
        leave();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(count(u"学员基本信息"_s), 0);
    }

    // An edit asks only when something was changed.
    f->prepareAddFromPanel();
    f->Edit2->setText(u"李四"_s);
    f->BitBtn1->click();
    sys.messages.clear();
    // The box still holds the number just registered, which the edit below is opened with.
    const QString number = f->Edit1->text();
    lookUp(number);
    ASSERT_TRUE(f->prepareEditFromPanel(number));
    ASSERT_TRUE(harness::showActive(f));
    // Filling the boxes from the record must not count as typing, so an untouched edit closes
    // without a question.
    f->BitBtn2->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(sys.messages.count(), 0);
    ASSERT_TRUE(f->prepareEditFromPanel(number));
    ASSERT_TRUE(harness::showActive(f));
    f->Edit6->setText(u"学院路1号"_s);
    sys.messages.answer(QMessageBox::Yes);
    f->BitBtn2->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(sys.messages.lastText(), question);
    // Yes throws the typed address away: the record still has none.
    EXPECT_EQ(stored(number, u"联系地址"_s).toString(), QString());
}
