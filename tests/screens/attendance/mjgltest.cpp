/*
 * Tests the front door screen, where a card number typed into a box checks a student in to the
 * courses ticked for today. The first fixture opens the screen through the modal script and sends
 * keys straight to the box; the second opens it with real dialogs and sends keys to whichever
 * window has the focus, as a card reader would. Both work on a fixed clock and three students, and
 * the tests add courses, enrolments and leave before they open the door. Courses are loaded at
 * opening and ticks are written at closing, so the data has to be in place before the trigger, and
 * the saved ticks can be checked only after it.
 */
#include "screens/attendance/mjgl.h"
#include "app/forms.h"
#include "app/main.h"
#include "support/readers.h"
#include "support/school.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "screens/students/studentpicker.h"
#include "support/system.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::cell;
using harness::ModalScript;
using school::Course;

namespace {
// Tuesday, 10 March 2026: course periods, leave and check-in times in the tests are laid out
// around this day.
const QDate kToday(2026, 3, 10);
} // namespace

class FrontDoor : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    Database& db() { return sys.db(); }
    TmjglForm* f() { return mjglForm; }
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        // Time stands still from here on: check-in times can be compared exactly, and two cards
        // read in a row fall in the same second unless the test moves the clock.
        Clock::setFixed(QDateTime(kToday, QTime(8, 30, 0)));
        school::addStudent(db(), {u"0001"_s, u"张三"_s});
        school::addStudent(db(), {u"0002"_s, u"李四"_s});
        // This student has the status 已毕业 and serves the tests of who is refused and who is not
        // offered.
        school::addStudent(db(), {u"0003"_s, u"王五"_s, u"已毕业"_s});
    }
    // The clock override is static, so without this it would carry over into the tests that
    // follow.
    void TearDown() override { Clock::setFixed({}); }

    // Opens the front door from the toolbar, runs body on it, closes it.
    void atTheDoor(const std::function<void()>& body)
    {
        // A script of its own for each opening, so that shown() counts this opening alone.
        ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, mjglForm);
            d->show();
            body();
            // Leaving the screen also writes the ticks and the keep flag. What body() sets last,
            // CheckBox1 in particular, decides what is saved.
            d->reject();
            return d->result();
        });
        mainForm->ToolButton3->trigger();
        ASSERT_EQ(modal.shown(), 1);
    }
    // A card reader: the digits, then Enter.
    void card(const QString& number)
    {
        // Does not clear the box. It relies on the screen leaving the last number selected, so
        // that the new digits replace it.
        QTest::keyClicks(f()->Edit1, number);
        QTest::keyClick(f()->Edit1, Qt::Key_Return);
    }
    // Looks the course up by its number, column 1 of the dataset, and gives -1 when it is not
    // listed. The row doubles as the row of the grid.
    int rowOf(const QString& courseNo)
    {
        Dataset& list = kelvraDMForm->ADODS_xzkc;
        for (int r = 0; r < list.rowCount(); ++r)
            if (Values::asString(list.valueAt(r, 1)) == courseNo)
                return r;
        return -1;
    }
    // A mouse click on the course's tick cell.
    void tick(const QString& courseNo)
    {
        const int r = rowOf(courseNo);
        ASSERT_GE(r, 0);
        // visualRect() answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the grid itself.
        const QRect rect = f()->DBGrid1->visualRect(f()->DBGrid1->model()->index(r, 0));
        QTest::mouseClick(f()->DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
    }
    qint64 checkins(const QString& student)
    {
        return school::count(db(), u"select count(*) from [学员上课登记] where [学员编号]=:x"_s, {{u"x"_s, student}});
    }
    qint64 checkins(const QString& student, const QString& course)
    {
        return school::count(db(), u"select count(*) from [学员上课登记] where [学员编号]=:x and [课程编号]=:k"_s,
                             {{u"x"_s, student}, {u"k"_s, course}});
    }
};

// Follows the ticks through three openings: loaded from the table, changed and kept, then dropped.
// K03 is inactive but ticked, which shows that keeping leaves its tick alone while dropping clears
// it.
TEST_F(FrontDoor, OpeningListsActiveCoursesWithTheirSavedTicks)
{
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    piano.ticked = true;
    Course art{u"K02"_s, u"美术"_s};
    Course old{u"K03"_s, u"书法"_s, 0, {}, {}, u"停用"_s};
    old.ticked = true;
    Course dance{u"K04"_s, u"舞蹈"_s};
    dance.ticked = true;
    for (const Course& c : {piano, art, old, dance})
        school::addCourse(db(), c);
    db().exec(u"update [其它设置] set [保存课程]=1"_s);
    atTheDoor([&] {
        EXPECT_EQ(f()->windowTitle(), u"前台门禁系统"_s);
        // Three of the four courses: K03 has the status 停用 and is not listed.
        EXPECT_EQ(f()->DBGrid1->model()->rowCount(), 3);
        EXPECT_EQ(rowOf(u"K03"_s), -1);
        // The label puts a separator before each name. At opening the names follow the list; a
        // course ticked later is added at the end.
        EXPECT_EQ(f()->Label16->text(), u"；钢琴；舞蹈"_s);
        EXPECT_TRUE(f()->CheckBox1->isChecked());
        EXPECT_TRUE(f()->Panel3->isHidden());
        EXPECT_TRUE(f()->Edit1->text().isEmpty());
        EXPECT_EQ(f()->DBGrid1->variant(), GridVariant::C);
        EXPECT_TRUE(f()->DBGrid1->isColumnHidden(5)); // the fee
        EXPECT_EQ(f()->DBGrid1->columnWidth(2), DBGrid::shownWidth(110));

        // Ticks follow the clicks, matched by course number.
        tick(u"K02"_s);
        EXPECT_EQ(f()->Label16->text(), u"；钢琴；舞蹈；美术"_s);
        tick(u"K01"_s);
        EXPECT_EQ(f()->Label16->text(), u"；舞蹈；美术"_s);
        // A click beside the tick column changes nothing.
        const QRect name = f()->DBGrid1->visualRect(f()->DBGrid1->model()->index(rowOf(u"K04"_s), 2));
        QTest::mouseClick(f()->DBGrid1->viewport(), Qt::LeftButton, {}, name.center());
        EXPECT_EQ(f()->Label16->text(), u"；舞蹈；美术"_s);
    });
    // Kept at closing: the ticks as left, the inactive course's untouched.
    const auto ticked = [&](const char* no) {
        // Reads the table and not the screen, which has been closed by now.
        return Values::asBool(db().scalar(u"select [选中课程] from [课程设置] where [课程编号]=:k"_s,
                                          {{u"k"_s, QString::fromLatin1(no)}}));
    };
    EXPECT_FALSE(ticked("K01"));
    EXPECT_TRUE(ticked("K02"));
    EXPECT_TRUE(ticked("K03"));
    EXPECT_TRUE(ticked("K04"));
    EXPECT_FALSE(kelvraDMForm->ADODS_xzkc.isOpen());

    // Closing without keeping clears every course, the inactive one too.
    atTheDoor([&] {
        // The same two courses as at the last closing, now in list order and no longer in the
        // order they were clicked.
        EXPECT_EQ(f()->Label16->text(), u"；美术；舞蹈"_s);
        f()->CheckBox1->setChecked(false);
    });
    EXPECT_EQ(school::count(db(), u"select count(*) from [课程设置] where [选中课程]<>0"_s), 0);
    EXPECT_FALSE(Values::asBool(db().scalar(u"select [保存课程] from [其它设置]"_s)));
    atTheDoor([&] {
        EXPECT_TRUE(f()->Label16->text().isEmpty());
        EXPECT_FALSE(f()->CheckBox1->isChecked());
    });
}

// One card, three ticked courses. 张三 is enrolled in two of them, so two check-ins are written and
// the third course is passed over without a message.
TEST_F(FrontDoor, CardChecksInToEveryTickedCourseAtOnce)
{
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    Course art{u"K02"_s, u"美术"_s, 0};
    Course dance{u"K03"_s, u"舞蹈"_s, 10}; // not taken by 张三
    for (Course* c : {&piano, &art, &dance}) {
        c->ticked = true;
        school::addCourse(db(), *c);
    }
    // Two enrolments in the same course with 2 and 6 sessions left. One session is taken from the
    // larger, 6 to 5, and the smaller stays at 2.
    const qint64 fewer = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 2);
    const qint64 more = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 6);
    // The course has 0 sessions, which means they are not counted. The odd -3 is there to show
    // that the number is neither refused nor changed.
    const qint64 unlimited = school::enrol(db(), u"0001"_s, u"张三"_s, art, -3);
    // An older check-in, so the history has three rows and the total reads 3次 after the two new
    // ones.
    db().exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
              "values ('0001','张三',:t,'K02','美术')"_s,
              {{u"t"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0))}});
    // Amounts are stored in hundredths: the 50000 still owed is shown as 500.00元.
    db().exec(u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
              "values ('0001','张三',:t,150000,0,100000,50000,'超级用户','')"_s,
              {{u"t"_s, QDateTime(QDate(2026, 1, 5), QTime(9, 0))}});
    atTheDoor([&] {
        card(u"0001"_s);
        EXPECT_EQ(sys.messages.count(), 0); // success says nothing in a box
        // The window tells the sessions left of each course that counts them.
        EXPECT_EQ(f()->Label27->text(), u"钢琴：剩余次数：5次"_s);
        EXPECT_EQ(f()->Label17->text(), u"0001"_s);
        EXPECT_EQ(f()->Label18->text(), u"张三"_s);
        EXPECT_EQ(f()->Label19->text(), u"女"_s);
        EXPECT_EQ(f()->Label21->text(), u"正常"_s);
        EXPECT_EQ(f()->Label22->text(), u"2025-09-01"_s);
        EXPECT_EQ(f()->Label23->text(), u"500.00元"_s);
        EXPECT_EQ(f()->Label24->text(), u"3次"_s);
        EXPECT_EQ(f()->Label25->text(), u"13800000000；0571-8888"_s);
        EXPECT_EQ(f()->Memo1->toPlainText(), u"学钢琴三年"_s);
        ASSERT_EQ(f()->DBGrid2->model()->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(cell(f()->DBGrid2, r, 0), QString::number(r + 1)); // two rows of one moment numbered apart
        // Newest first: the two check-ins just made share the fixed time, and the one of 1 March
        // comes last.
        EXPECT_EQ(cell(f()->DBGrid2, 0, 2), u"2026-03-10 08:30:00"_s);
        EXPECT_EQ(cell(f()->DBGrid2, 1, 2), u"2026-03-10 08:30:00"_s);
        EXPECT_EQ(cell(f()->DBGrid2, 2, 1), u"美术"_s);
        // Ready for the next card: the number selected in the box.
        EXPECT_EQ(f()->focusWidget(), f()->Edit1);
        EXPECT_EQ(f()->Edit1->selectedText(), u"0001"_s);
    });
    EXPECT_EQ(checkins(u"0001"_s, u"K01"_s), 1);
    EXPECT_EQ(checkins(u"0001"_s, u"K02"_s), 2);
    EXPECT_EQ(checkins(u"0001"_s, u"K03"_s), 0);
    EXPECT_EQ(school::remaining(db(), more), 5); // the enrolment with more sessions
    EXPECT_EQ(school::remaining(db(), fewer), 2);
    EXPECT_EQ(school::remaining(db(), unlimited), -3); // uncounted: left alone
}

// Opens the door anew for each refusal and checks the text, the selection ready for the next card,
// and that no check-in was written.
TEST_F(FrontDoor, RefusalsSayWhyAndKeepWhatIsShown)
{
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    Course pianoPlus{u"K02"_s, u"钢琴提高"_s, 10};
    // The two courses differ in their last day only, today against yesterday, to pin down that the
    // end date itself still counts.
    Course endsToday{u"K03"_s, u"美术"_s, 0, kToday.addDays(-30), kToday};
    Course ended{u"K04"_s, u"书法"_s, 0, kToday.addDays(-30), kToday.addDays(-1)};
    for (const Course& c : {piano, pianoPlus, endsToday, ended})
        school::addCourse(db(), c);
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 4);
    school::enrol(db(), u"0002"_s, u"李四"_s, ended, 0);
    school::enrol(db(), u"0002"_s, u"李四"_s, pianoPlus, 0); // counted, none left
    school::enrol(db(), u"0003"_s, u"王五"_s, endsToday, 0);

    // An empty message stands for the three-line text in `none`.
    struct Case {
        const char* what;
        const char* number;
        QStringList ticks;
        const char* message;
    };
    const QString none = u"该学员学习的课程：开课时间\n没有到或者结束时间已经到了\n或者上课次数已经用完！"_s;
    const QList<Case> cases = {
        {"nothing ticked", "0001", {}, "今天的课程中没有该学员上的课程！"},
        // 钢琴提高 contains 钢琴, but only the ticked course numbers count.
        {"a course whose name contains the student's", "0001", {u"K02"_s}, "今天的课程中没有该学员上的课程！"},
        {"ended yesterday and used up", "0002", {u"K02"_s, u"K04"_s}, ""},
        {"graduated", "0003", {u"K03"_s}, "该学员的状态为已毕业！"},
        {"unknown number", "0009", {u"K01"_s}, "该学员不存在！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys.messages.clear();
        atTheDoor([&] {
            // tick() toggles, so this relies on no course being ticked at opening; the unchecked
            // keep box at the end of each case sees to that.
            for (const QString& k : c.ticks)
                tick(k);
            const QString number = QString::fromLatin1(c.number);
            card(number);
            // Shown in the window: a message box would take the next card's keys.
            EXPECT_EQ(f()->Label27->text(), *c.message ? QString::fromUtf8(c.message) : none);
            EXPECT_EQ(sys.messages.count(), 0);
            EXPECT_EQ(f()->Edit1->selectedText(), number);
            // What was shown before the refusal stays.
            EXPECT_EQ(f()->Label17->text(), number == u"0009"_s ? QString() : number);
            f()->CheckBox1->setChecked(false);
        });
    }
    EXPECT_EQ(checkins(u"0001"_s) + checkins(u"0002"_s) + checkins(u"0003"_s), 0);

    // A course ending today still admits.
    school::enrol(db(), u"0002"_s, u"李四"_s, endsToday, 0);
    // The student is enrolled in both ticked courses. The one that ended yesterday must not block
    // the one that ends today.
    atTheDoor([&] {
        tick(u"K03"_s);
        tick(u"K04"_s);
        card(u"0002"_s);
    });
    EXPECT_EQ(checkins(u"0002"_s, u"K03"_s), 1);
}

// Leave that covers today refuses the card outright. A counted enrolment already below zero does
// not: -1 goes to -2, and the window adds a reminder to renew.
TEST_F(FrontDoor, LeaveTodayAndANegativeCounterAtTheDoor)
{
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    piano.ticked = true;
    school::addCourse(db(), piano);
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, -1);
    school::enrol(db(), u"0002"_s, u"李四"_s, piano, 3);
    // The leave runs from 9 to 10 March, so today is its last day and still counts. The last date,
    // 8 March, is not part of the period in the message.
    school::addLeave(db(), u"0002"_s, kToday.addDays(-1), kToday, kToday.addDays(-2));
    db().exec(u"update [其它设置] set [保存课程]=1"_s);
    atTheDoor([&] {
        card(u"0002"_s);
        EXPECT_EQ(f()->Label27->text(), u"该学员今天请假，不能登记！\n请假时间从2026-03-09至2026-03-10！"_s);
        card(u"0001"_s); // replaces the selected number
        EXPECT_EQ(sys.messages.count(), 0);
        EXPECT_EQ(f()->Label27->text(), u"钢琴：剩余次数：-2次，请提醒学员续费"_s);
        EXPECT_EQ(f()->Label17->text(), u"0001"_s);
    });
    EXPECT_EQ(checkins(u"0002"_s), 0);
    EXPECT_EQ(checkins(u"0001"_s), 1);
    EXPECT_EQ(school::remaining(db(), k), -2); // admitted below zero, and counted
}

TEST_F(FrontDoor, CardsTypedWhileTheScreenRefreshesAreKeptApart)
{
    Course piano{u"K01"_s, u"钢琴"_s, 0};
    piano.ticked = true;
    school::addCourse(db(), piano);
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 0);
    school::enrol(db(), u"0002"_s, u"李四"_s, piano, 0);
    db().exec(u"update [其它设置] set [保存课程]=1"_s);
    atTheDoor([&] {
        // Two cards read in a row: every key is queued before the first
        // Enter is handled.
        for (const QChar c : u"0001\r0002\r"_s) {
            // Enter becomes Key_Return without text, and a digit becomes Key_0 plus its value, so
            // '2' gives Key_2.
            const int key = c == u'\r' ? int(Qt::Key_Return) : int(Qt::Key_0) + c.digitValue();
            const QString text = c == u'\r' ? QString() : QString(c);
            // The event queue takes ownership of posted events and deletes them, so they have to
            // be allocated with new.
            QCoreApplication::postEvent(f()->Edit1, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(f()->Edit1, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
        // Delivers the whole queue at once. While the first Enter is being handled, the second
        // card's keys are still waiting, and none of them may slip into the first number.
        QCoreApplication::sendPostedEvents(f()->Edit1);
        EXPECT_EQ(sys.messages.count(), 0);
        EXPECT_EQ(f()->Label17->text(), u"0002"_s);
        EXPECT_EQ(f()->Edit1->text(), u"0002"_s);
        // Enter on an empty box does nothing; the last student stays shown.
        f()->Edit1->clear();
        QTest::keyClick(f()->Edit1, Qt::Key_Return);
        EXPECT_EQ(f()->Label17->text(), u"0002"_s);
    });
    EXPECT_EQ(checkins(u"0001"_s), 1);
    EXPECT_EQ(checkins(u"0002"_s), 1);
}

// Checks a student in from the search panel instead of by card, then picks one without a photo to
// show that the first photo does not stay behind.
TEST_F(FrontDoor, PickerChecksInTheChosenStudentAndShowsThePhoto)
{
    const QString photo = QDir(sys.dir.path()).filePath(u"0002.png"_s);
    // An unusual size on purpose: the viewer opened below has to measure exactly 120 by 160.
    QImage img(120, 160, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(photo));
    db().exec(u"update [学员基本信息] set [学员照片]=:p where [学员编号]='0002'"_s, {{u"p"_s, photo}});
    Course piano{u"K01"_s, u"钢琴"_s, 5};
    piano.ticked = true;
    school::addCourse(db(), piano);
    const qint64 k = school::enrol(db(), u"0002"_s, u"李四"_s, piano, 5);
    db().exec(u"update [其它设置] set [保存课程]=1"_s);
    atTheDoor([&] {
        f()->SpeedButton1->click();
        EXPECT_FALSE(f()->Panel3->isHidden());
        EXPECT_EQ(f()->DBGrid3->model()->rowCount(), 2); // the graduate is not offered
        harness::SystemFixture::type(f()->Edit4, u"李"_s);
        ASSERT_EQ(f()->DBGrid3->model()->rowCount(), 1);
        f()->BitBtn1->click();
        EXPECT_TRUE(f()->Panel3->isHidden());
        // The search list has to be closed with its filter removed, or the next search would start
        // from the narrowed list.
        EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());
        EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.filtered());
        EXPECT_EQ(sys.messages.count(), 0);
        EXPECT_EQ(f()->Label17->text(), u"0002"_s);
        EXPECT_EQ(f()->PhotoPath, photo);
        ASSERT_FALSE(f()->Image2->pixmap().isNull());
        EXPECT_EQ(f()->Label24->text(), u"1次"_s);
        EXPECT_EQ(f()->focusWidget(), f()->Edit1);
        // A double click on the photo shows it at its own size.
        ModalScript viewer;
        viewer.then([](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), u"查看照片"_s);
            EXPECT_EQ(d->size(), QSize(120, 160));
            return 0;
        });
        QTest::mouseDClick(f()->Image2, Qt::LeftButton);
        EXPECT_EQ(viewer.shown(), 1);

        // The next student without a photo clears it.
        f()->SpeedButton1->click();
        harness::SystemFixture::type(f()->Edit4, u"张"_s);
        // Calls the handler directly. 张三 has no enrolment, so he is refused, but his details
        // replace those of the student before him, photo included.
        f()->DBGrid3DblClick();
        EXPECT_TRUE(f()->PhotoPath.isEmpty());
        EXPECT_TRUE(f()->Image2->pixmap().isNull());
        QTest::mouseDClick(f()->Image2, Qt::LeftButton); // no photo: nothing opens
        EXPECT_EQ(f()->Label27->text(), u"今天的课程中没有该学员上的课程！"_s);
        EXPECT_EQ(sys.messages.count(), 0);
    });
    // Down from 5 by the one admitted check-in; opening the viewer and the refused pick cost
    // nothing.
    EXPECT_EQ(school::remaining(db(), k), 4);
}

// Breaks the check-in at one statement after another. Two courses are ticked, so a partial write
// would show as one check-in, or one used session, without the other.
TEST_F(FrontDoor, AFailureAtAnyStatementLeavesNothing)
{
    Course piano{u"K01"_s, u"钢琴"_s, 10};
    Course art{u"K02"_s, u"美术"_s, 8};
    for (Course* c : {&piano, &art}) {
        c->ticked = true;
        school::addCourse(db(), *c);
    }
    const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 3);
    const qint64 k2 = school::enrol(db(), u"0001"_s, u"张三"_s, art, 2);
    db().exec(u"update [其它设置] set [保存课程]=1"_s);
    atTheDoor([&] {
        const int statements = harness::failEachStatement(
            db(),
            [&] {
                // Set as a whole, not typed, so each attempt starts from the same number whatever
                // is selected in the box.
                f()->Edit1->setText(u"0001"_s);
                QTest::keyClick(f()->Edit1, Qt::Key_Return);
            },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(f()->DBGrid2->model()->rowCount(), 0);
                EXPECT_NE(f()->Label24->text(), u"2次"_s);
            });
        // Guards the test itself: a small count would mean that little of the check-in went
        // through the failing statements.
        EXPECT_GT(statements, 6);
        EXPECT_EQ(f()->Label24->text(), u"2次"_s);
        EXPECT_EQ(f()->DBGrid2->model()->rowCount(), 2);

        // The closing writes: the keep flag and every tick, or none.
        tick(u"K02"_s);
        // Called directly on the open list, once for keeping the ticks and once for dropping them,
        // since the screen writes them only as it closes.
        harness::failEachStatement(db(), [&] { Checkins::saveTodayList(kelvraDMForm->ADODS_xzkc, true); });
        harness::failEachStatement(db(), [&] { Checkins::saveTodayList(kelvraDMForm->ADODS_xzkc, false); });
        f()->CheckBox1->setChecked(false);
    });
    // Only one attempt may have counted, however many were made: one check-in and one session for
    // each course, 3 to 2 and 2 to 1.
    EXPECT_EQ(checkins(u"0001"_s), 2);
    EXPECT_EQ(school::remaining(db(), k1), 2);
    EXPECT_EQ(school::remaining(db(), k2), 1);
}

// A card reader as the window system feeds it: each key goes to the window
// that has the focus when it arrives (a message box, if one is up), never to
// a widget picked by the test.
class FrontDoorReader : public FrontDoor {
protected:
    // Opens the front door for real, with real message boxes, and runs body
    // once it is the active window.
    void atTheRealDoor(const std::function<void()>& body)
    {
        harness::RealDialogs real;
        // Takes the recording handler out so that messages appear as real boxes, which can take
        // the focus. The guard puts it back on any way out, since the handler is shared.
        const Messages::Handler recorder = Messages::handler();
        Messages::setHandler({});
        const auto restore = qScopeGuard([&] { Messages::setHandler(recorder); });
        // Queued before the trigger, which does not return while the dialog is open. The timer
        // fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            // Closes the dialog even when the ASSERT below leaves early; otherwise the trigger
            // would never return.
            const auto close = qScopeGuard([] { mjglForm->reject(); });
            ASSERT_TRUE(QTest::qWaitForWindowActive(f()));
            body();
        });
        mainForm->ToolButton3->trigger();
    }
    // Types keys ('\r' is Enter) into the focus window: all in one go
    // (burst), or one key per turn of the event loop. A message box still up
    // a second later took keys meant for the card box: it is closed and the
    // test fails.
    void read(const QString& keys, bool burst)
    {
        QEventLoop done;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A message box opened by a key runs its own event loop and holds up the feeder, but
        // timers still fire in that loop, so this one can close the box and let the test end.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ADD_FAILURE() << "a message box took the keyboard: " << box->text().toStdString();
                    box->reject();
                }
        });
        watchdog.start(1000);
        int next = 0;
        auto press = [&] {
            // Looked up again for each key, because handling the previous one may have moved the
            // focus.
            QWindow* w = QGuiApplication::focusWindow();
            // The key counts as sent before the focus is checked. With no focus window it is lost,
            // as with a real reader, and the feed still comes to its end.
            const QChar c = keys.at(next++);
            if (!w)
                return;
            if (c == u'\r')
                QTest::keyClick(w, Qt::Key_Return);
            else
                QTest::keyClick(w, char(c.toLatin1()));
        };
        QTimer feeder;
        // A zero timer fires once per turn of the event loop. In a burst a single turn sends all
        // the keys, so nothing else runs between them unless a handler lets it.
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            if (burst)
                while (next < keys.size())
                    press();
            else if (next < keys.size())
                press();
            // Reached only after the last key was handled, so the caller can check the screen as
            // soon as this function returns.
            if (next == keys.size()) {
                feeder.stop();
                done.quit();
            }
        });
        feeder.start(0);
        done.exec();
    }
    void tickAll(const QList<Course>& courses)
    {
        // Copies each course so that it can be ticked; the caller's own stays as it was for
        // enrolling.
        for (Course c : courses) {
            c.ticked = true;
            school::addCourse(db(), c);
        }
        db().exec(u"update [其它设置] set [保存课程]=1"_s);
    }
};

// Mixes two refused cards with two good ones in a single burst. A refusal that opened a box would
// swallow the card after it, and a check-in would be missing.
TEST_F(FrontDoorReader, CardsReadWithoutAPauseAreEachHandled)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    tickAll({piano});
    const qint64 k1 = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    const qint64 k2 = school::enrol(db(), u"0002"_s, u"李四"_s, piano, 5);
    atTheRealDoor([&] {
        // Unknown, good, graduated, good: every card is read.
        read(u"0009\r0001\r0003\r0002\r"_s, true);
        EXPECT_EQ(f()->Label17->text(), u"0002"_s);
        EXPECT_EQ(f()->Label27->text(), u"钢琴：剩余次数：4次"_s);
        EXPECT_EQ(QApplication::focusWidget(), f()->Edit1);
    });
    EXPECT_EQ(checkins(u"0001"_s), 1);
    EXPECT_EQ(checkins(u"0002"_s), 1);
    EXPECT_EQ(school::remaining(db(), k1), 4);
    EXPECT_EQ(school::remaining(db(), k2), 4);
}

TEST_F(FrontDoorReader, ARefusedCardShowsInTheWindowAndTheNextCardIsRead)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    tickAll({piano});
    school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    school::enrol(db(), u"0002"_s, u"李四"_s, piano, 0); // none left
    struct Case {
        const char* refused;
        const char* text;
    };
    const QList<Case> cases = {
        {"0003", "该学员的状态为已毕业！"},
        {"0002", "该学员学习的课程：开课时间\n没有到或者结束时间已经到了\n或者上课次数已经用完！"},
        {"0009", "该学员不存在！"},
    };
    atTheRealDoor([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.refused);
            // The clock stands still, so without this the next reading of 0001 would be turned
            // away as just checked in. It also lets the count below be 1 in each pass.
            db().exec(u"delete from [学员上课登记]"_s);
            read(QString::fromLatin1(c.refused) + u"\r"_s, false);
            EXPECT_EQ(f()->Label27->text(), QString::fromUtf8(c.text));
            // Neither the window nor the box may lose the focus over a refusal; the next card's
            // keys go wherever it is.
            EXPECT_EQ(QGuiApplication::focusWindow(), f()->windowHandle());
            EXPECT_EQ(QApplication::focusWidget(), f()->Edit1);
            read(u"0001\r"_s, false);
            EXPECT_EQ(f()->Label17->text(), u"0001"_s);
            // Only the beginning is compared: the sessions left fall with each pass, from 4 to 3
            // to 2.
            EXPECT_TRUE(f()->Label27->text().startsWith(u"钢琴：剩余次数："_s)); // no refusal left
            EXPECT_EQ(checkins(u"0001"_s), 1);
        }
    });
}

// A repeated reading is recognised by the time since the last check-in. At 0 and 59 seconds it is
// refused with the time of the first one; at 60 seconds it counts again.
TEST_F(FrontDoorReader, ACardReadTwiceIsOneCheckInAndThePanelShowsIt)
{
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    tickAll({piano});
    const qint64 k = school::enrol(db(), u"0001"_s, u"张三"_s, piano, 5);
    // The main window shows the student before the front door opens.
    mainForm->Edit1->setText(u"0001"_s);
    QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    // The starting figure, so that the 2次 at the end can only come from a refresh when the door
    // closes.
    ASSERT_EQ(mainForm->Label19->text(), u"0次"_s);
    atTheRealDoor([&] {
        read(u"0001\r0001\r"_s, true);
        EXPECT_EQ(f()->Label27->text(), u"该学员刚刚已登记（08:30:00）"_s);
        EXPECT_EQ(f()->Label24->text(), u"1次"_s);
        EXPECT_EQ(f()->DBGrid2->model()->rowCount(), 1);
        // One second short of a minute after the first check-in at 08:30:00.
        Clock::setFixed(QDateTime(kToday, QTime(8, 30, 59)));
        read(u"0001\r"_s, false);
        EXPECT_EQ(f()->Label27->text(), u"该学员刚刚已登记（08:30:00）"_s);
        // A minute on it is the next lesson.
        Clock::setFixed(QDateTime(kToday, QTime(8, 31, 0)));
        read(u"0001\r"_s, false);
        // The third reading is the second that counts, so 5 has become 3. The reminder to renew
        // appears at 3, while 4 left is shown without it in the burst test above.
        EXPECT_EQ(f()->Label27->text(), u"钢琴：剩余次数：3次，请提醒学员续费"_s);
        EXPECT_EQ(f()->Label24->text(), u"2次"_s);
    });
    EXPECT_EQ(checkins(u"0001"_s), 2);
    EXPECT_EQ(school::remaining(db(), k), 3);
    // Closing the front door shows the new figures on the main window.
    EXPECT_EQ(mainForm->Label19->text(), u"2次"_s);
    // Column 5 of the main window's course grid shows the sessions left, the same 3 as in the
    // table.
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 5), u"3"_s);
}
