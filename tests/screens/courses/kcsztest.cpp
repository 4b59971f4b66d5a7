/*
 * Drives the course list and its add/edit dialog against a started test system and checks the
 * result in the widgets and in the table [课程设置]. The catalogue dataset links the two: the list
 * shows it, the dialog loads an existing course from its current row, and a save is followed by
 * the list being open again. A test therefore opens the list first, by the menu or prepare(), then
 * calls prepareAdd() or prepareEdit(), sets fields and clicks save. Buttons are clicked on forms
 * that are mostly not shown, so their handlers run at once. Stored values are read back by
 * separate SQL, independent of what the widgets hold.
 */
#include "screens/courses/kcsz.h"
#include "app/forms.h"
#include "app/main.h"
#include "screens/courses/kcszs.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/moneyedit.h"
#include "support/readers.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {
// The frozen day behind the dialog's default dates: today is 2026-03-10, and 30 days on gives
// 2026-04-09.
const QDate kToday(2026, 3, 10);

// Starts a test with two contrasting courses: K01 has a date window, 8 sessions and a fee of
// 800.00, K02 has no window and 0 sessions. Counts such as 2 before and 3 after an add rest on
// these two rows.
class Catalogue : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test touches forms or a
        // database that did not start.
        ASSERT_TRUE(sys.start());
        sys.login();
        // Without a frozen clock the default dates would depend on the day the tests run.
        Clock::setFixed(QDateTime(kToday, QTime(9, 30)));
        addCourse(u"K01"_s, u"钢琴"_s, 8, 80000, true);
        addCourse(u"K02"_s, u"书法"_s, 0, 70000, false);
    }
    // The clock is set through a static call and would outlive this fixture, so the fixed time is
    // handed back as an empty value for the next test.
    void TearDown() override { Clock::setFixed({}); }

    // Writes a row straight into the table, past the dialog and its checks. The fee comes in
    // cents, so 80000 is 800.00. Both dates are set or both are NULL, depending on limited, and
    // the row gets 20 hours and a front-desk tick of 1.
    void addCourse(const QString& no, const QString& name, int sessions, qint64 feeCents, bool limited)
    {
        sys.db().exec(u"insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],[其它说明],[选中课程]) "
                      "values (:no,:name,:a,:b,:n,:fee,20,'正常','周六',1)"_s,
                      {{u"no"_s, no},
                       {u"name"_s, name},
                       {u"a"_s, limited ? QVariant(QDate(2026, 1, 1)) : QVariant()},
                       {u"b"_s, limited ? QVariant(QDate(2026, 6, 30)) : QVariant()},
                       {u"n"_s, sessions},
                       {u"fee"_s, QVariant::fromValue(Money::fromCents(feeCents))}});
    }
    // One column of the catalogue row with that course number.
    QVariant stored(const QString& no, const QString& column)
    {
        // A column name can not be a bound parameter, so it is pasted into the statement, while
        // the course number is bound.
        return sys.db().scalar(u"select [%1] from [课程设置] where [课程编号]=:no"_s.arg(column), {{u"no"_s, no}});
    }
    int courses() { return sys.db().scalar(u"select count(*) from [课程设置]"_s).toInt(); }
    // Moves the list to the course with that number.
    void selectCourse(const QString& no)
    {
        // The list has to be open already. On a match the cursor is left on that row, which is
        // what the edit and delete tests then work on.
        Dataset& list = kelvraDMForm->ADODS_kcsz;
        for (list.first(); !list.eof(); list.next())
            if (list.asString(u"课程编号"_s) == no)
                return;
        // FAIL returns from this helper only; the calling test is marked failed but carries on.
        FAIL() << "no course " << no.toStdString();
    }
};
} // namespace

TEST_F(Catalogue, AddFromTheMenuStoresTheCourseAndShowsItInTheList)
{
    // The handlers run in the order the dialogs appear. The second runs inside the first, because
    // the click that opens the add dialog does not return until that dialog is done.
    harness::ModalScript modal;
    // Stays -1 if the first handler never gets as far as counting the rows.
    int listRows = -1;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, kcszForm);
        EXPECT_TRUE(kelvraDMForm->ADODS_kcsz.isOpen());
        EXPECT_EQ(kcszForm->DBGrid1->model()->rowCount(), 2);
        EXPECT_TRUE(kcszForm->DBGrid1->isColumnHidden(0));
        EXPECT_TRUE(kcszForm->DBGrid1->isColumnHidden(10));
        EXPECT_EQ(kcszForm->DBGrid1->columnWidth(9), DBGrid::shownWidth(250));
        kcszForm->SpeedButton1->click();
        // Counted while the list dialog is still running, so 3 shows that the list was refreshed
        // by the save itself.
        listRows = kcszForm->DBGrid1->model()->rowCount();
        kcszForm->SpeedButton4->click();
        return d->result();
    });
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, kcszsForm);
        // A new course starts empty, active, unlimited, today and a month on.
        EXPECT_TRUE(kcszsForm->AddMode);
        EXPECT_TRUE(kcszsForm->Edit1->isEnabled());
        EXPECT_EQ(kcszsForm->ComboBox1->currentText(), u"正常"_s);
        EXPECT_FALSE(kcszsForm->CheckBox1->isChecked());
        EXPECT_FALSE(kcszsForm->DateEdit1->isEnabled());
        EXPECT_FALSE(kcszsForm->DateEdit2->isEnabled());
        EXPECT_EQ(kcszsForm->DateEdit1->date(), kToday);
        EXPECT_EQ(kcszsForm->DateEdit2->date(), kToday.addDays(30));
        EXPECT_EQ(kcszsForm->focusWidget(), kcszsForm->Edit1);
        // The blanks around number, name and remark must be trimmed: the row is looked up below as
        // plain K03.
        kcszsForm->Edit1->setText(u" K03 "_s);
        kcszsForm->Edit2->setText(u" 围棋 "_s);
        // Typed with one decimal, expected in the table as 3750 cents.
        kcszsForm->CurrencyEdit1->setText(u"37.5"_s);
        // The second entry is 停用, as the stored status shows further down.
        kcszsForm->ComboBox1->setCurrentIndex(1);
        kcszsForm->Edit5->setText(u" 初级 "_s);
        kcszsForm->BitBtn1->click();
        // Empty sessions and hours are saved as 0 and shown so.
        EXPECT_EQ(kcszsForm->Edit3->text(), u"0"_s);
        EXPECT_EQ(kcszsForm->Edit4->text(), u"0"_s);
        return d->result();
    });
    // Returns only after both dialogs have finished, so what follows sees the final state.
    mainForm->N17->trigger();
    EXPECT_EQ(modal.shown(), 2);
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(kcszsForm->result(), QDialog::Accepted);
    EXPECT_EQ(listRows, 3);
    EXPECT_FALSE(kelvraDMForm->ADODS_kcsz.isOpen());

    EXPECT_EQ(stored(u"K03"_s, u"课程名称"_s).toString(), u"围棋"_s);
    EXPECT_TRUE(stored(u"K03"_s, u"开课时间"_s).isNull());
    EXPECT_TRUE(stored(u"K03"_s, u"结束时间"_s).isNull());
    EXPECT_EQ(stored(u"K03"_s, u"有效次数"_s).toInt(), 0);
    EXPECT_EQ(stored(u"K03"_s, u"课时"_s).toInt(), 0);
    EXPECT_EQ(stored(u"K03"_s, u"学费"_s).value<Money>().cents(), 3750);
    EXPECT_EQ(stored(u"K03"_s, u"课程状态"_s).toString(), u"停用"_s);
    EXPECT_EQ(stored(u"K03"_s, u"其它说明"_s).toString(), u"初级"_s);
    // A new course starts without the front-desk tick, unlike the fixture's rows, which are
    // written with 1.
    EXPECT_EQ(stored(u"K03"_s, u"选中课程"_s).toInt(), 0);
}

TEST_F(Catalogue, AWindowIsStoredOnlyWhenTicked)
{
    // The dialogs are not run here. The list is prepared, the fields are set directly, and the
    // click calls the save handler.
    kcszForm->prepare();
    kcszsForm->prepareAdd();
    kcszsForm->Edit1->setText(u"K05"_s);
    kcszsForm->Edit2->setText(u"舞蹈"_s);
    kcszsForm->CheckBox1->setChecked(true);
    EXPECT_TRUE(kcszsForm->DateEdit1->isEnabled());
    EXPECT_TRUE(kcszsForm->DateEdit2->isEnabled());
    kcszsForm->DateEdit1->setDate(QDate(2026, 4, 1));
    kcszsForm->DateEdit2->setDate(QDate(2026, 7, 31));
    kcszsForm->Edit3->setText(u"12"_s);
    kcszsForm->Edit4->setText(u"24"_s);
    kcszsForm->BitBtn1->click();
    // The column holds a date with a time, so a plain date comes back as midnight of that day.
    EXPECT_EQ(stored(u"K05"_s, u"开课时间"_s).toDateTime(), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    EXPECT_EQ(stored(u"K05"_s, u"结束时间"_s).toDateTime(), QDateTime(QDate(2026, 7, 31), QTime(0, 0)));
    EXPECT_EQ(stored(u"K05"_s, u"有效次数"_s).toInt(), 12);
    EXPECT_EQ(stored(u"K05"_s, u"课时"_s).toInt(), 24);
    // Dates shown but unticked are not stored.
    kcszsForm->prepareAdd();
    kcszsForm->Edit1->setText(u"K06"_s);
    kcszsForm->Edit2->setText(u"美术"_s);
    // Ticking and unticking leaves dates in the boxes, so NULL in the table shows that the save
    // goes by the tick and not by the boxes.
    kcszsForm->CheckBox1->setChecked(true);
    kcszsForm->CheckBox1->setChecked(false);
    EXPECT_FALSE(kcszsForm->DateEdit1->isEnabled());
    kcszsForm->BitBtn1->click();
    EXPECT_TRUE(stored(u"K06"_s, u"开课时间"_s).isNull());
    EXPECT_TRUE(stored(u"K06"_s, u"结束时间"_s).isNull());
}

TEST_F(Catalogue, RefusalsWriteNothing)
{
    // One refused input with the message it must give and the box that must get the focus.
    struct Case {
        QString number, name, message;
        QLineEdit* focus;
    };
    // Blanks alone count as empty, and K01 with blanks around it counts as the K01 already there,
    // so the checks work on trimmed text.
    const Case cases[] = {
        {u"  "_s, u"围棋"_s, u"课程编号不能为空！"_s, kcszsForm->Edit1},
        {u"K09"_s, u"  "_s, u"课程名称不能为空！"_s, kcszsForm->Edit2},
        {u" K01 "_s, u"围棋"_s, u"课程编号已存在！"_s, kcszsForm->Edit1},
    };
    kcszForm->prepare();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Cleared for each case, so that a count of 1 means exactly one message for this input.
        sys.messages.clear();
        kcszsForm->prepareAdd();
        kcszsForm->Edit1->setText(c.number);
        kcszsForm->Edit2->setText(c.name);
        kcszsForm->BitBtn1->click();
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), c.message);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(sys.messages.last().caption, u"提示信息"_s);
        // focusWidget() of the form gives the child that last got the focus within it, so this
        // works without the form being shown.
        EXPECT_EQ(kcszsForm->focusWidget(), c.focus);
        EXPECT_EQ(courses(), 2);
        EXPECT_TRUE(kelvraDMForm->ADODS_kcsz.isOpen());
    }
}

TEST_F(Catalogue, EditRewritesTheRowButNotItsNumberOrFrontDeskTick)
{
    kcszForm->prepare();
    // prepareEdit() loads the row the cursor is on, so the list must be moved first.
    selectCourse(u"K01"_s);
    ASSERT_TRUE(kcszsForm->prepareEdit(kelvraDMForm->ADODS_kcsz));
    EXPECT_FALSE(kcszsForm->AddMode);
    // The number identifies the row to be rewritten and is locked while editing.
    EXPECT_FALSE(kcszsForm->Edit1->isEnabled());
    EXPECT_EQ(kcszsForm->Edit1->text(), u"K01"_s);
    EXPECT_EQ(kcszsForm->Edit3->text(), u"8"_s);
    EXPECT_EQ(kcszsForm->Edit4->text(), u"20"_s);
    EXPECT_EQ(kcszsForm->CurrencyEdit1->text(), u"800.00"_s);
    EXPECT_TRUE(kcszsForm->CheckBox1->isChecked());
    EXPECT_TRUE(kcszsForm->DateEdit1->isEnabled());
    EXPECT_EQ(kcszsForm->DateEdit1->date(), QDate(2026, 1, 1));
    EXPECT_EQ(kcszsForm->DateEdit2->date(), QDate(2026, 6, 30));
    // Editing is never refused as a duplicate of itself.
    kcszsForm->Edit2->setText(u"钢琴提高"_s);
    kcszsForm->CurrencyEdit1->setValue(Money::fromYuan(900));
    kcszsForm->CheckBox1->setChecked(false);
    kcszsForm->BitBtn1->click();
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(courses(), 2);
    EXPECT_EQ(stored(u"K01"_s, u"课程名称"_s).toString(), u"钢琴提高"_s);
    EXPECT_EQ(stored(u"K01"_s, u"学费"_s).value<Money>().cents(), 90000);
    // K01 had a window from 2026-01-01; clearing the tick must wipe it rather than leave the old
    // date.
    EXPECT_TRUE(stored(u"K01"_s, u"开课时间"_s).isNull());
    EXPECT_EQ(stored(u"K01"_s, u"选中课程"_s).toInt(), 1);
    // The list is back on its first row.
    EXPECT_EQ(kelvraDMForm->ADODS_kcsz.currentRow(), 0);

    // A course without a window shows today and a month on, unticked; an
    // unknown status selects nothing.
    sys.db().exec(u"update [课程设置] set [课程状态]='暂停' where [课程编号]='K02'"_s);
    // The status was changed behind the list's back, so the list is opened again to pick it up.
    kcszForm->prepare();
    selectCourse(u"K02"_s);
    ASSERT_TRUE(kcszsForm->prepareEdit(kelvraDMForm->ADODS_kcsz));
    EXPECT_FALSE(kcszsForm->CheckBox1->isChecked());
    EXPECT_FALSE(kcszsForm->DateEdit2->isEnabled());
    EXPECT_EQ(kcszsForm->DateEdit1->date(), kToday);
    EXPECT_EQ(kcszsForm->DateEdit2->date(), kToday.addDays(30));
    EXPECT_EQ(kcszsForm->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(kcszsForm->Edit3->text(), u"0"_s);

    // Nothing to edit in an empty list.
    sys.db().exec(u"delete from [课程设置]"_s);
    kcszForm->prepare();
    EXPECT_FALSE(kcszsForm->prepareEdit(kelvraDMForm->ADODS_kcsz));
}

TEST_F(Catalogue, DeleteAsksFirst)
{
    kcszForm->prepare();
    selectCourse(u"K02"_s);
    // The answer is set before the click, because the question is asked and answered inside it.
    sys.messages.answer(QMessageBox::Cancel);
    kcszForm->SpeedButton3->click();
    EXPECT_EQ(sys.messages.last().text, u"确定删除本记录吗？"_s);
    EXPECT_EQ(sys.messages.last().caption, u"删除"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(courses(), 2);
    sys.messages.answer(QMessageBox::Ok);
    kcszForm->SpeedButton3->click();
    EXPECT_EQ(courses(), 1);
    // K01 being still there proves that the selected row was deleted and not just one of the two.
    EXPECT_FALSE(stored(u"K01"_s, u"课程名称"_s).isNull());
    EXPECT_EQ(kcszForm->DBGrid1->model()->rowCount(), 1);
}

TEST_F(Catalogue, AFailedSaveLeavesTheListShowingTheFile)
{
    // The trigger makes inserts into the table fail from now on; it can only be created after the
    // fixture has added its own courses.
    sys.db().exec(
        u"create trigger [no_new_course] before insert on [课程设置] begin select raise(abort, '磁盘已满'); end"_s);
    kcszForm->prepare();
    kcszsForm->prepareAdd();
    // Preset, so that the check for Rejected can not be met or missed because of an older result.
    kcszsForm->setResult(QDialog::Rejected);
    kcszsForm->Edit1->setText(u"K07"_s);
    kcszsForm->Edit2->setText(u"声乐"_s);
    kcszsForm->BitBtn1->click();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(u"磁盘已满"_s));
    EXPECT_EQ(kcszsForm->result(), QDialog::Rejected);
    EXPECT_TRUE(kelvraDMForm->ADODS_kcsz.isOpen());
    EXPECT_EQ(kcszForm->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(courses(), 2);
}

TEST_F(Catalogue, CountBoxesTakeOnlyDigitsThatFit)
{
    for (QLineEdit* e : {kcszsForm->Edit3, kcszsForm->Edit4}) {
        e->clear();
        // Typed key by key, since setText would get past a validator. The letter, the minus and
        // the dot are dropped, which leaves 1234.
        QTest::keyClicks(e, u"12a-3.4"_s);
        EXPECT_EQ(e->text(), u"1234"_s);
        e->clear();
        // Eleven nines are typed and nine stay: 999999999 fits a 32-bit int, eleven digits would
        // not.
        QTest::keyClicks(e, u"99999999999"_s);
        EXPECT_EQ(e->text(), u"999999999"_s);
    }
}

// The widths were laid out for narrower glyphs; every value of a usual course
// still shows whole.
TEST_F(Catalogue, AUsualCourseShowsEveryValueWhole)
{
    // A third row with longer texts; its 680000 cents appear in column 6 as 6800.00.
    addCourse(u"K1001"_s, u"钢琴提高班"_s, 48, 680000, true);
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        // The grid is shown before its cells are measured, so that the widths are those of a
        // laid-out window.
        harness::showActive(d);
        const DBGrid* grid = kcszForm->DBGrid1;
        EXPECT_EQ(grid->model()->rowCount(), 3);
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            SCOPED_TRACE(harness::cell(grid, row, 1).toStdString());
            EXPECT_EQ(harness::cutCells(grid, row), QStringList());
        }
        EXPECT_EQ(harness::cell(grid, 2, 6), u"6800.00"_s);
        EXPECT_TRUE(grid->isColumnHidden(0) && grid->isColumnHidden(10));
        d->hide();
        return int(QDialog::Rejected);
    });
    mainForm->N17->trigger();
    EXPECT_EQ(modal.shown(), 1);
}
