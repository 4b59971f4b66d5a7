/*
 * Exercises the event reminder screen, the dialog that adds and changes a reminder, the query with
 * its printout, the renewal tab, and the main window's panel tab, which uses the same dialog. The
 * usual path is to pick a student, whose reminders then load into a second grid, queue a step for
 * the dialog, click the button that opens it, and read the table back. The current row lives in
 * the datasets of the shared data module, so tests move it there. The clock stands at 2025-06-10
 * 14:05:09, and new reminders take their default date and times from it.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "core/report.h"
#include "screens/reminders/sjtx.h"
#include "screens/reminders/sjtxreport.h"
#include "screens/reminders/zjtx.h"
#include "screens/students/gjcx.h"
#include "rules/admin/preferences.h"
#include "support/readers.h"
#include "support/school.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::CapturedPreview;
using harness::column;
using harness::SystemFixture;

namespace {

const QDate kToday(2025, 6, 10);

} // namespace

// Holds the two forms under short names and a script for nested dialogs: the screen runs as one
// step, and the steps for the dialogs above it are queued while that step is running.
class ReminderScreen : public ::testing::Test {
protected:
    SystemFixture sys;
    TsjtxForm* f = nullptr;
    TzjtxForm* z = nullptr;
    harness::ModalScript modal;

    void SetUp() override
    {
        Clock::setFixed(QDateTime(kToday, QTime(14, 5, 9)));
        ASSERT_TRUE(sys.start());
        // The login comes before the rows are added, so none of them can bring up the daily
        // reminder here.
        sys.login();
        f = sjtxForm;
        z = zjtxForm;
        // Birthdays lie around the 7 days set below: 06-17 is the last inside, 06-18 just outside,
        // and 06-09 has passed for this year. The one outside also belongs to the graduated
        // student, who is missing from the list when the screen opens.
        add(u"0001"_s, u"张三"_s, u"正常"_s, kToday.addYears(-10));             // birthday today
        add(u"0002"_s, u"李四"_s, u"正常"_s, kToday.addDays(7).addYears(-9));   // in 7 days
        add(u"0003"_s, u"王五"_s, u"已毕业"_s, kToday.addDays(8).addYears(-8)); // in 8 days
        add(u"0004"_s, u"赵六"_s, u"正常"_s, kToday.addDays(-1).addYears(-7));  // yesterday
        reminder(u"0001"_s, u"张三"_s, u"每天"_s, u"08:00:00"_s, u"带琴谱"_s);
        reminder(u"0001"_s, u"张三"_s, u"每月"_s, u"05 09:00:00"_s, u"交材料费"_s);
        reminder(u"0002"_s, u"李四"_s, u"每年"_s, u"03-01 08:30:00"_s, u"续费"_s);
        sys.db().exec(u"update [其它设置] set [生日提醒]=7"_s);
    }
    void TearDown() override { Clock::setFixed({}); }

    void add(const QString& no, const QString& name, const QString& status, const QDate& born)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[移动电话],[固定电话],[学员状态],[学员生日],[入学时间]) "
                      "values (:no,:xm,'139','010',:zt,:sr,'2020-09-01')"_s,
                      {{u"no"_s, no}, {u"xm"_s, name}, {u"zt"_s, status}, {u"sr"_s, born}});
    }
    // The stored phone is a placeholder that differs from the student's own numbers, so a test can
    // tell whether a save has rewritten it.
    void reminder(const QString& no, const QString& name, const QString& type, const QString& time, const QString& text)
    {
        sys.db().exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                      "values (:no,:xm,'旧电话',:lx,:sj,:nr)"_s,
                      {{u"no"_s, no}, {u"xm"_s, name}, {u"lx"_s, type}, {u"sj"_s, time}, {u"nr"_s, text}});
    }
    // Gives one string per reminder with its first seven columns joined by "|": key, student
    // number, name, phone, type, time, text. Tests pick them out by position, so section 5 is the
    // time. Rows come in key order, and a student without reminders gives an empty list.
    QStringList stored(const QString& no)
    {
        // A dataset of its own leaves the current rows of the forms' datasets alone.
        Dataset ds(sys.db(), u"r"_s, u"select * from [事件提醒] where [学员编号]=:xybh order by [编号]"_s);
        ds.reopen({{u"xybh"_s, no}});
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 7; ++c)
                cells << Values::asString(ds.valueAt(r, c));
            out << cells.join(u'|');
        }
        return out;
    }
    // Runs body with the reminder screen open.
    void withScreen(const std::function<void()>& body)
    {
        // The body is captured by reference, which works because the trigger below runs this step
        // before withScreen returns.
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            f->BitBtn3->click();
            return d->result();
        });
        mainForm->N11->trigger();
    }
    // Rows count from 0 in the order listed; on opening these are 0001, 0002 and 0004, so 2 is
    // 0004. The click handler is called directly after the row has been set, as a mouse click
    // would do.
    void select(int row)
    {
        kelvraDMForm->ADODS_xyjbxx.setCurrentRow(row);
        f->DBGrid1CellClick();
    }
    // The next dialog is the reminder dialog; step acts on it.
    void dialog(const std::function<void()>& step)
    {
        // The step is copied into the lambda because it runs after this method has returned, when
        // the caller's temporary function object is gone. Locals that a step itself captures by
        // reference must live until the click that opens the dialog.
        modal.then([this, step](QDialog* d) {
            EXPECT_EQ(d, z);
            step();
            return d->result();
        });
    }
};

TEST_F(ReminderScreen, OpensOnActiveStudentsWithTheQueryDefaults)
{
    // A row left over from an earlier query must not show up; the query grid is expected to be
    // empty on opening.
    sys.db().exec(u"insert into [临时事件提醒] ([学员编号]) values ('old')"_s);
    withScreen([&] {
        EXPECT_EQ(f->windowTitle(), u"学员事件提醒"_s);
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_EQ(column(f->DBGrid1, 0), (QStringList{u"0001"_s, u"0002"_s, u"0004"_s}));
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(13));
        EXPECT_EQ(f->DBGrid3->model()->rowCount(), 0);
        EXPECT_EQ(f->DBGrid3->columnWidth(2), DBGrid::shownWidth(130));
        EXPECT_EQ(f->ComboBox1->currentText(), u"所有提醒"_s);
        // For 所有提醒 the panel stays in view but is disabled.
        EXPECT_TRUE(!f->Panel1->isHidden() && !f->Panel1->isEnabled());
        EXPECT_EQ(f->Edit2->text(), u"0"_s);
        EXPECT_EQ(f->ComboBox2->currentText(), u"10"_s);
        EXPECT_EQ(f->ComboBox6->currentText(), u"06"_s);
        EXPECT_EQ(f->DateEdit1->date(), kToday);
        EXPECT_EQ(f->MaskEdit1->text(), u"00:00:00"_s);
        EXPECT_EQ(f->MaskEdit2->text(), u"23:59:59"_s);
        // An emptied box turns back to 0 at once, so the query does not meet an empty number.
        f->Edit2->clear();
        EXPECT_EQ(f->Edit2->text(), u"0"_s);
        // The empty list prints too.
        {
            // The inner scope limits the capture to this one printout. An empty list still gives a
            // page with its title, but no detail line.
            CapturedPreview captured;
            f->BitBtn8->click();
            ASSERT_EQ(captured.document.pageCount(), 1);
            EXPECT_TRUE(captured.document.pages[0].texts().contains(u"学员提醒查询"_s));
            EXPECT_TRUE(captured.document.pages[0].named(u"QRDBText1"_s).empty());
        }

        // An empty search lists graduated students too.
        f->BitBtn1->click();
        // The fourth row is the graduated student, whom the list on opening leaves out.
        EXPECT_EQ(column(f->DBGrid1, 0).size(), 4);
        f->Edit1->setText(u"李"_s);
        f->BitBtn1->click();
        EXPECT_EQ(column(f->DBGrid1, 0), QStringList{u"0002"_s});
    });
    EXPECT_FALSE(kelvraDMForm->ADODS_xyjbxx.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADODS_tmpsjtx.isOpen());
    EXPECT_FALSE(kelvraDMForm->ADOQ_sjtx.isOpen());
}

TEST_F(ReminderScreen, MovingThroughTheListWithTheKeyboardShowsThatStudentsReminders)
{
    withScreen([&] {
        // The key press below needs a visible grid that can take the focus, so the form is shown
        // for this test and hidden again at the end.
        f->show();
        select(0);
        EXPECT_EQ(column(f->DBGrid2, 3), (QStringList{u"带琴谱"_s, u"交材料费"_s}));
        EXPECT_TRUE(f->DBGrid2->isColumnHidden(0));
        EXPECT_EQ(f->DBGrid2->columnWidth(3), DBGrid::shownWidth(350));
        f->DBGrid1->setFocus();
        // From row 0 the key leads to 0002. The click handler is not called here, so the reminders
        // must follow the current row by themselves.
        QTest::keyClick(f->DBGrid1, Qt::Key_Down);
        EXPECT_EQ(kelvraDMForm->ADODS_xyjbxx.asString(u"学员编号"_s), u"0002"_s);
        EXPECT_EQ(column(f->DBGrid2, 3), QStringList{u"续费"_s});
        // So a modify acts on the shown student's reminder.
        dialog([&] {
            EXPECT_EQ(z->Label3->text(), u"0002"_s);
            EXPECT_EQ(z->Memo1->toPlainText(), u"续费"_s);
            z->BitBtn2->click();
        });
        f->BitBtn5->click();
        f->hide();
    });
}

TEST_F(ReminderScreen, AddsEachTypeInItsStoredForm)
{
    // A case holds the index of the type, the input for it and the time text expected in the
    // table. Single digits are padded: day 5 becomes "05", month 3 and day 1 become "03-01". The
    // last case leaves its time box alone and so keeps the clock's 14:05:09.
    struct Case {
        int type;
        std::function<void()> fill;
        QString time;
    };
    // clang-format off
    const QList<Case> cases = {
        {0, [&] { z->DateEdit1->setDate(QDate(2025, 7, 1)); z->MaskEdit1->setText(u"08:30:00"_s); },
         u"2025-07-01 08:30:00"_s},
        {1, [&] { z->MaskEdit2->setText(u"07:05:00"_s); }, u"07:05:00"_s},
        {2, [&] { z->Edit1->setText(u"5"_s); z->MaskEdit3->setText(u"09:00:00"_s); }, u"05 09:00:00"_s},
        {3, [&] { z->Edit2->setText(u"3"_s); z->Edit3->setText(u"1"_s); }, u"03-01 14:05:09"_s},
    };
    // clang-format on
    withScreen([&] {
        select(2); // 0004
        for (const Case& c : cases) {
            // The lambda uses c by reference; the click at the end of the same round runs it while
            // c is still alive.
            dialog([&] {
                EXPECT_EQ(z->windowTitle(), u"增加提醒"_s);
                EXPECT_EQ(z->IsNew, 1);
                EXPECT_EQ(z->OpenMode, 1);
                EXPECT_EQ(z->ContactPhone, u"139；010"_s);
                EXPECT_EQ(z->Label4->text(), u"赵六"_s);
                // Each opening starts again with the first type and today's values, although the
                // round before chose another type.
                EXPECT_EQ(z->ComboBox1->currentIndex(), 0);
                EXPECT_TRUE(z->Panel1->isVisibleTo(z));
                EXPECT_EQ(z->MaskEdit2->text(), u"14:05:09"_s);
                EXPECT_EQ(z->Edit1->text(), u"10"_s);
                EXPECT_EQ(z->Edit2->text(), u"06"_s);
                z->ComboBox1->setCurrentIndex(c.type);
                // Panel p belongs to type p, and just the chosen one may be visible.
                for (int p = 0; p < 4; ++p)
                    EXPECT_EQ(QList<QWidget*>({z->Panel1, z->Panel2, z->Panel3, z->Panel4})[p]->isVisibleTo(z),
                              p == c.type);
                c.fill();
                z->Memo1->setPlainText(u"  回访  "_s);
                z->BitBtn1->click();
            });
            f->BitBtn4->click();
        }
        // The reminder list of the screen shows them at once.
        EXPECT_EQ(f->DBGrid2->model()->rowCount(), 4);
    });
    QStringList times;
    // Rows come back in key order, the order in which they were added, so the times can be
    // compared with the cases one by one.
    for (const QString& row : stored(u"0004"_s)) {
        EXPECT_EQ(row.section(u'|', 1, 3), u"0004|赵六|139；010"_s);
        EXPECT_EQ(row.section(u'|', 6), u"回访"_s);
        times << row.section(u'|', 5, 5);
    }
    QStringList expected;
    for (const Case& c : cases)
        expected << c.time;
    EXPECT_EQ(times, expected);
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(ReminderScreen, SaveRefusesAnEmptyTextAndAnIncompleteTime)
{
    withScreen([&] {
        select(2);
        dialog([&] {
            z->Memo1->setPlainText(u"   "_s);
            // The refused save leaves the dialog open, so the step goes on with a text in place
            // and an incomplete time.
            z->BitBtn1->click();
            EXPECT_EQ(sys.messages.lastText(), u"提醒内容不能为空！"_s);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            z->Memo1->setPlainText(u"回访"_s);
            z->ComboBox1->setCurrentIndex(1);
            z->MaskEdit2->clear();
            // Typing must start at the first digit of the mask. The three digits then fill the
            // hour and half of the minutes, which leaves the time incomplete.
            z->MaskEdit2->setCursorPosition(0);
            QTest::keyClicks(z->MaskEdit2, u"083"_s);
            z->BitBtn1->click();
            EXPECT_TRUE(sys.messages.lastText().contains(u"提醒时间"_s)) << sys.messages.lastText().toStdString();
            z->BitBtn2->click();
        });
        f->BitBtn4->click();
    });
    // One message for each refused save, and nothing was stored.
    EXPECT_EQ(sys.messages.count(), 2);
    EXPECT_TRUE(stored(u"0004"_s).isEmpty());
}

TEST_F(ReminderScreen, SaveRefusesADayThatNeverComes)
{
    // The last member points to the edit box that should have the focus after the refusal, so the
    // user can correct the value right there.
    struct Case {
        int type; // 2 每月, 3 每年
        const char *month, *day;
        QString message;
        QLineEdit* TzjtxForm::*focus;
    };
    // Month and day are checked each against its own range, and then together: 31 is a valid day,
    // but not in month 02. A missing day is refused with the same message as one out of range.
    const QList<Case> cases = {
        {2, "", "", u"提醒日期不正确，请输入01到31之间的日期！"_s, &TzjtxForm::Edit1},
        {2, "", "45", u"提醒日期不正确，请输入01到31之间的日期！"_s, &TzjtxForm::Edit1},
        {3, "02", "31", u"提醒日期不正确，02月没有31日！"_s, &TzjtxForm::Edit3},
        {3, "13", "01", u"提醒日期不正确，请输入01到12之间的月份！"_s, &TzjtxForm::Edit2},
        {3, "04", "", u"提醒日期不正确，请输入01到31之间的日期！"_s, &TzjtxForm::Edit3},
    };
    withScreen([&] {
        select(2);
        dialog([&] {
            // The focus is checked after each refusal, so the dialog is shown as the active window
            // first.
            harness::showActive(z);
            z->Memo1->setPlainText(u"回访"_s);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.message.toStdString() + " " + c.month + "-" + c.day);
                z->ComboBox1->setCurrentIndex(c.type);
                // The first box is the one for the day, which is Edit1 for 每月 and Edit3 for 每年;
                // the second is the month. Both are emptied each round so that nothing typed
                // earlier remains.
                QLineEdit* const typed[] = {c.type == 2 ? z->Edit1 : z->Edit3, z->Edit2};
                for (QLineEdit* e : typed)
                    e->clear();
                QTest::keyClicks(typed[0], QString::fromUtf8(c.day));
                if (c.type == 3)
                    QTest::keyClicks(z->Edit2, QString::fromUtf8(c.month));
                // Cleared before each attempt, so that a count of 1 means this save gave one
                // message.
                sys.messages.clear();
                z->BitBtn1->click();
                ASSERT_EQ(sys.messages.count(), 1);
                EXPECT_EQ(sys.messages.lastText(), c.message);
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(z->focusWidget(), z->*c.focus);
            }
            // 02-29 comes in leap years.
            z->Edit2->clear();
            // The last case left the type at 每年, so month and day are enough for a valid save.
            QTest::keyClicks(z->Edit2, u"02"_s);
            z->Edit3->clear();
            QTest::keyClicks(z->Edit3, u"29"_s);
            sys.messages.clear();
            z->BitBtn1->click();
            EXPECT_EQ(sys.messages.count(), 0);
        });
        f->BitBtn4->click();
    });
    // A single row shows that none of the refused saves wrote anything.
    ASSERT_EQ(stored(u"0004"_s).size(), 1);
    EXPECT_TRUE(stored(u"0004"_s).at(0).section(u'|', 5, 5).startsWith(u"02-29 "_s));
}

TEST_F(ReminderScreen, ModifyKeepsTheKeyAndRewritesEveryColumn)
{
    const QStringList before = stored(u"0001"_s);
    // The student's number changes after the reminder was stored, so the save has to bring in the
    // current phone: 186；010 in place of the old text.
    sys.db().exec(u"update [学员基本信息] set [移动电话]='186' where [学员编号]='0001'"_s);
    withScreen([&] {
        select(0);
        // Row 1 is the monthly reminder. It is turned into a yearly one below, which changes the
        // form of its time as well.
        kelvraDMForm->ADOQ_sjtx.setCurrentRow(1);
        dialog([&] {
            EXPECT_EQ(z->IsNew, 0);
            EXPECT_EQ(z->ComboBox1->currentText(), u"每月"_s);
            EXPECT_TRUE(z->Panel3->isVisibleTo(z));
            EXPECT_FALSE(z->Panel1->isVisibleTo(z));
            EXPECT_EQ(z->Edit1->text(), u"05"_s);
            EXPECT_EQ(z->MaskEdit3->text(), u"09:00:00"_s);
            EXPECT_EQ(z->Memo1->toPlainText(), u"交材料费"_s);
            z->ComboBox1->setCurrentIndex(3);
            z->Edit2->setText(u"12"_s);
            z->Edit3->setText(u"31"_s);
            z->MaskEdit4->setText(u"18:00:00"_s);
            z->BitBtn1->click();
        });
        f->DBGrid2DblClick();
    });
    const QStringList after = stored(u"0001"_s);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], before[0]);
    // The key is taken from the row as it was before, which proves that the save updated this row
    // and did not replace it by a new one. The text was not touched and stays.
    EXPECT_EQ(after[1], before[1].section(u'|', 0, 0) + u"|0001|张三|186；010|每年|12-31 18:00:00|交材料费"_s);
}

TEST_F(ReminderScreen, DeleteAsksAndEmptyListsDoNothing)
{
    withScreen([&] {
        // No reminder list yet: modify and delete do nothing.
        f->BitBtn5->click();
        // No student has been picked yet, so there is no reminder to act on. No dialog step is
        // queued, and a message would raise the count checked at the end.
        f->BitBtn6->click();
        select(0);
        sys.messages.answer(QMessageBox::Cancel);
        f->BitBtn6->click();
        EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
        EXPECT_EQ(sys.messages.lastText(), u"您确定删除本记录吗？"_s);
        EXPECT_EQ(stored(u"0001"_s).size(), 2);
        sys.messages.answer(QMessageBox::Ok);
        // Deletes the first reminder, which is current after the selection, so the monthly one
        // remains.
        f->BitBtn6->click();
        EXPECT_EQ(column(f->DBGrid2, 3), QStringList{u"交材料费"_s});
        f->Edit1->setText(u"没有"_s);
        // The search finds nobody. Adding then has no student and modifying no reminder, and
        // neither may open the dialog.
        f->BitBtn1->click();
        f->BitBtn4->click();
        f->BitBtn5->click();
    });
    EXPECT_EQ(stored(u"0001"_s).size(), 1);
    // The two messages are the two delete questions, the cancelled one and the confirmed one.
    EXPECT_EQ(sys.messages.count(), 2);
}

TEST_F(ReminderScreen, QueryListsByTypeAndPrintsWhatIsListed)
{
    // Declared outside the screen's step, so that the captured page can still be read after the
    // screen has closed.
    CapturedPreview captured;
    withScreen([&] {
        f->PageControl1->setCurrentIndex(1);
        // 所有提醒: birthdays within the setting's 7 days, then every reminder.
        f->BitBtn7->click();
        // Two birthdays come first, 06-10 and 06-17, followed by the three stored reminders in the
        // order daily, monthly, yearly. The birthday on 06-18 is beyond the 7 days.
        EXPECT_EQ(column(f->DBGrid3, 0), (QStringList{u"0001"_s, u"0002"_s, u"0001"_s, u"0001"_s, u"0002"_s}));
        EXPECT_EQ(column(f->DBGrid3, 3),
                  (QStringList{u"生日提醒"_s, u"生日提醒"_s, u"每天提醒"_s, u"每月提醒"_s, u"每年提醒"_s}));
        // For a birthday the time column shows the full date of birth: ten years before
        // 2025-06-10.
        EXPECT_EQ(f->DBGrid3->model()->index(0, 4).data().toString(), u"2015-06-10"_s);

        f->ComboBox1->setCurrentIndex(1);
        EXPECT_FALSE(f->Panel2->isHidden());
        f->Edit2->setText(u"8"_s);
        f->BitBtn7->click();
        // With 8 days the graduated student is listed too, so the birthday query does not look at
        // the status. Yesterday's birthday stays out.
        EXPECT_EQ(column(f->DBGrid3, 0), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));

        f->ComboBox1->setCurrentIndex(4);
        f->ComboBox2->setCurrentText(u"01"_s);
        f->ComboBox3->setCurrentText(u"10"_s);
        f->BitBtn7->click();
        // The range compares the day in front of the time: 05 lies within 01 to 10, and below not
        // within 06 to 31.
        EXPECT_EQ(column(f->DBGrid3, 4), QStringList{u"05 09:00:00"_s});
        f->ComboBox2->setCurrentText(u"06"_s);
        f->ComboBox3->setCurrentText(u"31"_s);
        f->BitBtn7->click();
        EXPECT_EQ(f->DBGrid3->model()->rowCount(), 0);

        f->ComboBox1->setCurrentIndex(5);
        f->ComboBox4->setCurrentText(u"12"_s);
        f->ComboBox5->setCurrentText(u"01"_s);
        f->ComboBox6->setCurrentText(u"01"_s);
        f->ComboBox7->setCurrentText(u"31"_s);
        f->BitBtn7->click();
        // The range here runs from 12-01 to 01-31.
        EXPECT_EQ(f->DBGrid3->model()->rowCount(), 0); // no range wraps around the year
        f->ComboBox4->setCurrentText(u"01"_s);
        f->ComboBox6->setCurrentText(u"03"_s);
        f->ComboBox7->setCurrentText(u"01"_s);
        f->BitBtn7->click();
        // Now it runs from 01-01 to 03-01. The last day counts in full, so the reminder at 03-01
        // 08:30:00 is found.
        EXPECT_EQ(column(f->DBGrid3, 5), QStringList{u"续费"_s});

        f->BitBtn8->click();
    });
    ASSERT_EQ(captured.calls, 1);
    const ReportPage& page = captured.document.pages.at(0);
    EXPECT_EQ(page.find(u"QRLabel3"_s)->text, u"每年"_s);
    EXPECT_EQ(page.find(u"QRLabel5"_s)->text, u"2025-06-10 14:05:09"_s);
    // The printout has one detail line for each row in the grid, here the single yearly reminder,
    // and its heading names the type that was queried.
    ASSERT_EQ(page.named(u"QRDBText1"_s).size(), 1u);
    EXPECT_EQ(page.named(u"QRDBText5"_s)[0]->text, u"03-01 08:30:00"_s);
    for (const char* t : {"学员提醒查询", "查询类型：", "打印时间：", "学员编号", "联系电话", "提醒内容"})
        EXPECT_TRUE(page.texts().contains(QString::fromUtf8(t))) << t;
}

TEST_F(ReminderScreen, AdvancedQueryFiltersThisScreensList)
{
    withScreen([&] {
        // A student is picked first so that the reminder query is open; the check at the end then
        // shows that the new student list has closed it.
        select(0);
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, gjcxForm);
            gjcxForm->ComboBox1->setCurrentText(u"已毕业"_s);
            gjcxForm->BitBtn1->click();
            return d->result();
        });
        f->BitBtn2->click();
        EXPECT_EQ(column(f->DBGrid1, 0), QStringList{u"0003"_s});
        EXPECT_FALSE(kelvraDMForm->ADOQ_sjtx.isOpen());
    });
}

TEST_F(ReminderScreen, ThePanelTabAddsChangesAndDeletesForItsStudent)
{
    // No student has been chosen on the panel yet, so adding and modifying each end in a warning.
    mainForm->BitBtn9->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择提醒学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    mainForm->BitBtn10->click();
    EXPECT_EQ(sys.messages.count(), 2);

    mainForm->Edit1->setText(u"0002"_s);
    // Setting the text by code sends no key event, so the handler that looks up the student is
    // called directly.
    mainForm->Edit1KeyPress();
    dialog([&] {
        // The panel opens the dialog in mode 2, the reminder screen in mode 1. Student, phone and
        // saving work the same for both, but the refreshed grid is the one on the panel.
        EXPECT_EQ(z->OpenMode, 2);
        EXPECT_EQ(z->ContactPhone, u"139；010"_s);
        z->ComboBox1->setCurrentIndex(1);
        z->Memo1->setPlainText(u"接送"_s);
        z->BitBtn1->click();
    });
    mainForm->BitBtn9->click();
    EXPECT_EQ(column(mainForm->DBGrid4, 3), (QStringList{u"续费"_s, u"接送"_s}));
    EXPECT_EQ(mainForm->DBGrid4->columnWidth(3), DBGrid::shownWidth(250));

    // The panel has a dataset of its own, apart from the screen's ADOQ_sjtx. Row 1 is the reminder
    // just added.
    kelvraDMForm->ADOQ_sjtxW.setCurrentRow(1);
    dialog([&] {
        EXPECT_EQ(z->ComboBox1->currentText(), u"每天"_s);
        // The time comes from the stored reminder, which took it from the fixed clock when it was
        // added.
        EXPECT_EQ(z->MaskEdit2->text(), u"14:05:09"_s);
        z->Memo1->setPlainText(u"按时接送"_s);
        z->BitBtn1->click();
    });
    mainForm->DBGrid4DblClick();
    EXPECT_EQ(column(mainForm->DBGrid4, 3), (QStringList{u"续费"_s, u"按时接送"_s}));

    kelvraDMForm->ADOQ_sjtxW.setCurrentRow(0);
    sys.messages.answer(QMessageBox::Ok);
    mainForm->BitBtn11->click();
    EXPECT_EQ(column(mainForm->DBGrid4, 3), QStringList{u"按时接送"_s});
    EXPECT_EQ(stored(u"0002"_s).size(), 1);
}

TEST_F(ReminderScreen, PanelButtonsRunTheirGates)
{
    // The operator is added without a list of rights, so each function below must be refused.
    sys.addOperator(u"王老师"_s, u"abc"_s);
    sys.db().exec(u"update [其它设置] set [启动提醒]=0"_s); // no daily reminder at this login
    sys.login(u"王老师"_s, u"abc"_s);
    const QList<std::pair<QPushButton*, QString>> gated = {{mainForm->BitBtn9, u"增加提醒"_s},
                                                           {mainForm->BitBtn10, u"修改提醒"_s},
                                                           {mainForm->BitBtn11, u"删除提醒"_s}};
    // No student is chosen in this test, yet the message is the refusal and not the request to
    // choose one: the right is checked first.
    for (const auto& [button, function] : gated) {
        button->click();
        EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行"_s + function + u"操作！"_s);
    }
    // No dialog step is queued, because the menu entry must be refused before the screen opens.
    mainForm->N11->trigger();
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行学员事件提醒操作！"_s);
}

TEST_F(ReminderScreen, TheRenewalTabListsBySettingsAndByTheLimitsTyped)
{
    Database& db = sys.db();
    school::addCourse(db, {u"K01"_s, u"钢琴"_s, 10});
    school::addCourse(db, {u"K02"_s, u"书法"_s, 0, QDate(2025, 1, 1), kToday.addDays(10)});
    // The last argument is the number of sessions left: 5, 2 and 0 for the piano course. The
    // graduated student has none left and would fit each limit tried below, but is not listed in
    // any of them.
    school::enrol(db, u"0001"_s, u"张三"_s, {u"K01"_s, u"钢琴"_s, 10}, 5);
    school::enrol(db, u"0002"_s, u"李四"_s, {u"K01"_s, u"钢琴"_s, 10}, 2);
    school::enrol(db, u"0003"_s, u"王五"_s, {u"K01"_s, u"钢琴"_s, 10}, 0); // graduated
    school::enrol(db, u"0004"_s, u"赵六"_s, {u"K02"_s, u"书法"_s, 0, QDate(2025, 1, 1), kToday.addDays(10)}, 0);
    // Just the limit on sessions is saved, so the box for days is expected to show 7.
    Preferences::save(db, {{Preferences::kRenewalSessions, 2}});
    withScreen([&] {
        EXPECT_EQ(f->PageControl1->tabText(2), u"续费提醒"_s);
        EXPECT_EQ(f->Edit3->text(), u"2"_s);
        EXPECT_EQ(f->Edit4->text(), u"7"_s);
        EXPECT_EQ(column(f->DBGrid4, 0), (QStringList{u"0002"_s}));
        // Each limit includes its own value. The dated course ends in 10 days, so 9 misses student
        // 0004 and 10 finds it. With a limit of 1 session both active piano students drop out, as
        // they have 5 and 2 left.
        struct Case {
            const char* sessions;
            const char* days;
            QStringList listed;
        };
        // clang-format off
        const QList<Case> cases = {
            {"5", "9", {u"0001"_s, u"0002"_s}},
            {"5", "10", {u"0001"_s, u"0002"_s, u"0004"_s}},
            {"", "", {}}, // emptied boxes are 0
            {"1", "10", {u"0004"_s}},
        };
        // clang-format on
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.sessions) + "/" + c.days);
            f->Edit3->setText(QString::fromLatin1(c.sessions));
            f->Edit4->setText(QString::fromLatin1(c.days));
            f->BitBtn10->click();
            EXPECT_EQ(column(f->DBGrid4, 0), c.listed);
        }
        // The last case left one row in the grid, so there is one phone text to compare.
        EXPECT_EQ(column(f->DBGrid4, 2), (QStringList{u"139；010"_s}));
    });
    EXPECT_FALSE(kelvraDMForm->ADOQ_xftx.isOpen());
}
