/*
 * Drives the advanced student query dialog through the main window, against a database seeded with
 * four students. Each test hands query() a function that sets criteria and presses a button;
 * query() opens the roster, opens the dialog from it, runs that function, and then reads back what
 * the roster shows. The filter text and the state of the course dataset come back through m_filter
 * and m_coursesOpen, so they describe the latest query() call and must be checked before the next
 * one.
 */
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "screens/students/gjcx.h"
#include "screens/students/xyjbxx.h"
#include "support/system.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

class AdvancedQuery : public ::testing::Test {
protected:
    SystemFixture sys;
    TgjcxForm* q = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        q = gjcxForm;
        // The enrolment dates sit on the edges of 2005: 0001 and 0002 have its first and last day,
        // while 0003 and 0004 lie one day outside at either end. A bound that is off by a single
        // day therefore changes the expected list.
        add(u"0001"_s, u"王芳"_s, u"女"_s, u"正常"_s, QDate(2005, 1, 1), QDate(2010, 5, 3), u"报纸"_s);
        add(u"0002"_s, u"王强"_s, u"男"_s, u"正常"_s, QDate(2005, 12, 31), {}, u"无"_s);
        add(u"0003"_s, u"李王氏"_s, u"女"_s, u"已毕业"_s, QDate(2006, 1, 1), QDate(2011, 1, 1), u"互联网"_s);
        add(u"0004"_s, u"O'Neil"_s, u"男"_s, u"已毕业"_s, QDate(2004, 12, 31), QDate(2009, 12, 31), u"其它"_s);
    }

    void add(const QString& no, const QString& name, const QString& sex, const QString& status, QDate enrolled,
             QDate born, const QString& heard)
    {
        // An invalid born date is stored as null, which gives 0002 no birthday. Mobile and address
        // are the same for all four rows, so a criterion on either of them cannot tell the
        // students apart.
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员性别],[学员状态],[入学时间],[学员生日],"
                      "[报名途径],[移动电话],[联系地址]) values (:no,:xm,:xb,:zt,:rx,:sr,:tj,'139','北京')"_s,
                      {{u"no"_s, no},
                       {u"xm"_s, name},
                       {u"xb"_s, sex},
                       {u"zt"_s, status},
                       {u"rx"_s, enrolled},
                       {u"sr"_s, born.isValid() ? QVariant(born) : QVariant()},
                       {u"tj"_s, heard}});
    }

    // Opens the roster, then the advanced query with fill run on it, and
    // gives back the numbers the roster then shows.
    QStringList query(const std::function<void()>& fill)
    {
        QStringList shown;
        harness::ModalScript modal;
        // The dialogs run inside the trigger and click calls, so each step is queued before the
        // call that opens its dialog. The inner step is added while the roster is already up, just
        // ahead of the BitBtn2 click.
        modal.then([&](QDialog* roster) {
            kelvraDMForm->ADODS_xyjbxx.first();
            xyjbxxForm->DBGrid1CellClick();
            modal.then([&](QDialog* d) {
                EXPECT_EQ(d, q);
                // The same form object is shown on every call, so criteria left from an earlier
                // query would still be there unless opening the form cleared them. The loop over
                // cases depends on this.
                for (QCheckBox* c : q->findChildren<QCheckBox*>())
                    EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
                EXPECT_TRUE(q->Edit2->text().isEmpty());
                EXPECT_TRUE(TgjcxForm::isEmpty(q->DateEdit1));
                fill();
                // Passes on the result set by whichever button fill pressed, so that accepting and
                // cancelling keep their own effect.
                return d->result();
            });
            xyjbxxForm->BitBtn2->click();
            // Read after the query dialog has closed but before SpeedButton7 is clicked on the
            // roster.
            Dataset& ds = kelvraDMForm->ADODS_xyjbxx;
            for (int r = 0; r < ds.rowCount(); ++r)
                shown << Values::asString(ds.valueAt(r, 0));
            // Filter text counts only while the filter is switched on; otherwise an empty string
            // is recorded.
            m_filter = ds.filtered() ? ds.filterText() : QString();
            m_coursesOpen = kelvraDMForm->ADOQ_xykc.isOpen();
            xyjbxxForm->SpeedButton7->click();
            return roster->result();
        });
        mainForm->N9->trigger();
        // Guards against a vacuous pass: if the second dialog did not open, fill and its checks
        // would not have run.
        EXPECT_EQ(modal.shown(), 2);
        return shown;
    }
    QString m_filter;
    // Starts as true so that a test expecting false passes only if query() really stored the
    // state.
    bool m_coursesOpen = true;
};

TEST_F(AdvancedQuery, NothingTickedShowsEveryStudent)
{
    // With nothing ticked, the roster's own restriction to 正常 goes too, which is why the graduated
    // 0003 and 0004 are listed.
    EXPECT_EQ(query([&] { q->BitBtn1->click(); }), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}));
    EXPECT_TRUE(m_filter.isEmpty());
    EXPECT_FALSE(m_coursesOpen);
}

TEST_F(AdvancedQuery, TypingTicksAndEmptyingUnticks)
{
    query([&] {
        SystemFixture::type(q->Edit2, u"王"_s);
        EXPECT_TRUE(q->CheckBox2->isChecked());
        // Blanks alone count as empty, so the tick goes away again.
        q->Edit2->setText(u"  "_s);
        EXPECT_FALSE(q->CheckBox2->isChecked());
        q->ComboBox1->setCurrentIndex(1);
        EXPECT_TRUE(q->CheckBox6->isChecked());
        q->DateEdit4->setDate(QDate(2010, 1, 1));
        EXPECT_TRUE(q->CheckBox8->isChecked());
        TgjcxForm::clear(q->DateEdit4);
        EXPECT_FALSE(q->CheckBox8->isChecked());
        q->BitBtn2->click();
    });
    // 取消 leaves the list as the roster had it.
    EXPECT_EQ(m_filter, u"[学员状态]='正常'"_s);
}

TEST_F(AdvancedQuery, CriteriaNarrowTheList)
{
    // The filter is compared as exact text, so the order of its conditions matters as well as
    // their values.
    struct Case {
        const char* what;
        std::function<void()> fill;
        QString filter;
        QStringList shown;
    };
    // Quotes in the input are doubled: O'N becomes '*O''N*' and still finds 0004. An upper
    // birthday bound of 2010-05-03 keeps 0001, born that very day, but not 0002, whose null
    // birthday satisfies no comparison.
    const QList<Case> cases = {
        {"the example",
         [&] {
             // The blanks around 王 are trimmed. The name alone matches 0001, 0002 and 0003, as 李王氏
             // contains it; 女 drops 0002, and the 2005 bounds drop 0003, enrolled on 2006-01-01,
             // leaving 0001.
             SystemFixture::type(q->Edit2, u" 王 "_s);
             q->ComboBox2->setCurrentText(u"女"_s);
             q->DateEdit1->setDate(QDate(2005, 1, 1));
             q->DateEdit2->setDate(QDate(2005, 12, 31));
         },
         u"[学员姓名] like '*王*' and [学员性别]='女' and [入学时间]>='2005-01-01' and [入学时间]<='2005-12-31'"_s,
         {u"0001"_s}},
        {"a lower bound only, dates as dates",
         [&] { q->DateEdit1->setDate(QDate(2005, 12, 31)); },
         u"[入学时间]>='2005-12-31'"_s,
         {u"0002"_s, u"0003"_s}},
        {"an upper bound only; no birthday never matches",
         [&] { q->DateEdit4->setDate(QDate(2010, 5, 3)); },
         u"[学员生日]<='2010-05-03'"_s,
         {u"0001"_s, u"0004"_s}},
        {"status 已毕业 alone",
         [&] { q->ComboBox1->setCurrentText(u"已毕业"_s); },
         u"[学员状态]='已毕业'"_s,
         {u"0003"_s, u"0004"_s}},
        {"a name with a quote", [&] { q->Edit2->setText(u"O'N"_s); }, u"[学员姓名] like '*O''N*'"_s, {u"0004"_s}},
        {"typed text in a list", [&] { q->ComboBox3->setCurrentText(u"报'纸"_s); }, u"[报名途径]='报''纸'"_s, {}},
        {"number, mobile and address together",
         [&] {
             // The first three criteria match all four students, so the narrowing to 0002 comes
             // from 无 alone.
             q->Edit1->setText(u"000"_s);
             q->Edit3->setText(u"13"_s);
             q->Edit6->setText(u"北"_s);
             q->ComboBox3->setCurrentText(u"无"_s);
         },
         u"[学员编号] like '*000*' and [移动电话] like '*13*' and [联系地址] like '*北*' and [报名途径]='无'"_s,
         {u"0002"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList shown = query([&] {
            c.fill();
            q->BitBtn1->click();
        });
        EXPECT_EQ(m_filter, c.filter);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(sys.messages.count(), 0);
    }
}

// The date bounds are typed and emptied from the keyboard: an emptied box
// stays empty on leaving, so only the bounds still given filter.
TEST_F(AdvancedQuery, DateBoundsAreTypedAndEmptiedFromTheKeyboard)
{
    query([&] {
        ASSERT_TRUE(harness::showActive(q));
        // An empty text stands for one Backspace, which has to clear the whole date and not just
        // one part of it. Return then commits and moves on.
        const auto typeInto = [](QDateEdit* box, const QString& text) {
            box->setFocus(Qt::TabFocusReason);
            if (text.isEmpty())
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        };
        typeInto(q->DateEdit1, u"2005/1/1"_s);
        typeInto(q->DateEdit2, u"20051231"_s);
        EXPECT_EQ(QApplication::focusWidget(), q->DateEdit3); // Enter left the box
        EXPECT_TRUE(q->CheckBox5->isChecked());
        typeInto(q->DateEdit1, QString());
        EXPECT_TRUE(TgjcxForm::isEmpty(q->DateEdit1));
        EXPECT_EQ(q->DateEdit1->text().trimmed(), QString());
        EXPECT_TRUE(q->CheckBox5->isChecked()); // the upper bound is still there
        EXPECT_EQ(q->DateEdit2->date(), QDate(2005, 12, 31));
        typeInto(q->DateEdit3, u"2010-5-3"_s);
        typeInto(q->DateEdit3, QString());
        // DateEdit4 was not filled here, so emptying DateEdit3 leaves the birthday pair without a
        // bound and its tick goes.
        EXPECT_FALSE(q->CheckBox8->isChecked());
        EXPECT_EQ(sys.messages.count(), 0);
        q->BitBtn1->click();
    });
    EXPECT_EQ(m_filter, u"[入学时间]<='2005-12-31'"_s);
}
