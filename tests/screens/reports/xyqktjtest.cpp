/*
 * Exercises the student statistics dialog: its list, its enrolment chart, printing, export and the
 * advanced query opened from it. The fixture fixes the date, logs in and inserts six students
 * whose entry dates, sex, channel and status give each grouping a known count. Every test works
 * inside open(), which queues its checks for the modal dialog and then triggers the menu action.
 * Dialogs opened from within a test are queued the same way, just before the click that shows
 * them. File choosers and report previews are answered by handlers and not by a user.
 */
#include "screens/reports/xyqktj.h"
#include "screens/students/gjcx.h"
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "widgets/choosers.h"
#include "core/clock.h"
#include "core/report.h"
#include "support/readers.h"
#include "support/system.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::chartPoints;
using harness::column;
using harness::SystemFixture;

namespace {

const QDate kToday(2025, 6, 20);

} // namespace

class StudentStatistics : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript script;
    TxyqktjForm* f = nullptr;

    void SetUp() override
    {
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        ASSERT_TRUE(sys.start());
        // All tests here use the default login, so it is done once in the fixture.
        sys.login();
        // Two students entered between 1 and 20 June. 000012 entered the day before that period
        // and 000003 the day after it, while 000010 and 000011 share the month of March in
        // different years.
        student(u"000001"_s, QDate(2025, 6, 1), u"男"_s, u"报纸"_s, u"正常"_s);
        student(u"000002"_s, kToday, u"女"_s, u"互联网"_s, u"正常"_s);
        student(u"000003"_s, kToday.addDays(1), u"男"_s, u"报纸"_s, u"正常"_s);
        student(u"000010"_s, QDate(2024, 3, 15), u"女"_s, u"无"_s, u"已毕业"_s);
        student(u"000011"_s, QDate(2025, 3, 2), u"男"_s, u"互联网"_s, u"正常"_s);
        student(u"000012"_s, QDate(2025, 5, 31), u"女"_s, u"报纸"_s, u"正常"_s);
        f = xyqktjForm;
    }
    void TearDown() override { Clock::setFixed({}); }

    // A member initialiser runs during construction, so the map is ready when SetUp calls
    // student(). Numbers without an entry are used as the name.
    const QMap<QString, QString> names = {{u"000001"_s, u"张三"_s}, {u"000010"_s, u"李四"_s}, {u"000012"_s, u"李明"_s}};
    void student(const QString& no, const QDate& entered, const QString& sex, const QString& channel,
                 const QString& status)
    {
        sys.db().exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[学员性别],[报名途径],[学员状态]) "
                      "values (:no,:name,:rx,:sex,:qd,:st)"_s,
                      {{u"no"_s, no},
                       {u"name"_s, names.value(no, no)},
                       {u"rx"_s, entered},
                       {u"sex"_s, sex},
                       {u"qd"_s, channel},
                       {u"st"_s, status}});
    }
    // Queues the checks, then triggers the menu, which blocks until the script has closed the
    // dialog. The title is compared afterwards, at index 0 because this dialog is the first one
    // shown.
    void open(const std::function<void()>& body)
    {
        script.then([&, body](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            f->SpeedButton2->click();
            return int(QDialog::Rejected);
        });
        mainForm->N14->trigger();
        EXPECT_EQ(script.titles().value(0), u"学员情况统计"_s);
    }
};

TEST_F(StudentStatistics, OpensOnThisMonthsEnrolmentsAndNarrows)
{
    open([&] {
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_EQ(f->DateEdit1->date(), QDate(2025, 6, 1));
        EXPECT_EQ(f->DateEdit4->date(), kToday);
        EXPECT_TRUE(f->CheckBox1->isChecked());
        QStringList kinds;
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            kinds << f->ComboBox1->itemText(i);
        EXPECT_EQ(kinds,
                  QStringList({u"按月分析入学情况"_s, u"按年分析入学情况"_s, u"按性别分析"_s, u"按报名途径分析"_s}));
        EXPECT_EQ(f->ComboBox1->currentIndex(), 0);

        EXPECT_EQ(column(f->DBGrid1, 0), QStringList({u"000001"_s, u"000002"_s}));
        EXPECT_TRUE(f->DBGrid1->isColumnHidden(13)); // the photo

        f->DateEdit1->setDate(QDate(2024, 1, 1));
        f->DateEdit2->setDate(QDate(2025, 12, 31));
        f->Edit1->setText(u"01"_s);
        f->BitBtn1->click();
        // Ordered by student number and not by entry date, since 000010 entered in 2024, before
        // the others. That student has also graduated, so the list does not filter on status.
        EXPECT_EQ(column(f->DBGrid1, 0), QStringList({u"000001"_s, u"000010"_s, u"000011"_s, u"000012"_s}));
    });
    EXPECT_FALSE(kelvraDMForm->ADODS_xyjbxx.isOpen());
    // The dataset stays in the data module after the dialog closes, so a filter left on would
    // still narrow it the next time it is opened.
    EXPECT_FALSE(kelvraDMForm->ADODS_xyjbxx.filtered());
}

TEST_F(StudentStatistics, StudentBoxMatchesTheNumberOrTheName)
{
    open([&] {
        f->DateEdit1->setDate(QDate(2024, 1, 1));
        f->DateEdit2->setDate(QDate(2025, 12, 31));
        struct Case {
            const char* typed;
            QStringList numbers;
        };
        // The digits match inside the number, as in 000010. The first surname belongs to two
        // students, and the second to none, which must give an empty grid without a message.
        const QList<Case> cases = {
            {"01", {u"000001"_s, u"000010"_s, u"000011"_s, u"000012"_s}},
            {"李", {u"000010"_s, u"000012"_s}},
            {"王", {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            f->Edit1->clear();
            sys.type(f->Edit1, QString::fromUtf8(c.typed));
            f->BitBtn1->click();
            EXPECT_EQ(column(f->DBGrid1, 0), c.numbers);
        }
        EXPECT_EQ(sys.messages.count(), 0);
    });
}

TEST_F(StudentStatistics, ChartsEnrolmentsByMonthYearSexAndChannel)
{
    open([&] {
        f->PageControl1->setCurrentIndex(TxyqktjForm::AnalysisTab);
        struct Case {
            QString kind;
            bool period;
            QStringList bars;
        };
        // When period is false the chart covers all six students, including 000003, who enters
        // tomorrow: June counts 3 and 2025 counts 5. When it is true, only 000001 and 000002
        // remain, one for each sex and one for each channel.
        const QList<Case> cases = {
            // Every status counted; the same month of two years in one bar.
            {u"按月分析入学情况"_s, false, {u"03月=2"_s, u"05月=1"_s, u"06月=3"_s}},
            {u"按年分析入学情况"_s, false, {u"2024年=1"_s, u"2025年=5"_s}},
            {u"按性别分析"_s, false, {u"女=3"_s, u"男=3"_s}},
            {u"按报名途径分析"_s, true, {u"互联网=1"_s, u"报纸=1"_s}},
            {u"按性别分析"_s, true, {u"女=1"_s, u"男=1"_s}},
        };
        for (const Case& c : cases) {
            // The same kind occurs with and without the period, so the trace names both to tell
            // the two cases apart in a failure.
            SCOPED_TRACE((c.kind + (c.period ? u" this month"_s : u" all"_s)).toStdString());
            f->ComboBox1->setCurrentText(c.kind);
            f->CheckBox1->setChecked(c.period);
            f->BitBtn3->click();
            EXPECT_EQ(chartPoints(f->DBChart1), c.bars);
        }
        // Nobody enrolled in April: an empty chart.
        f->CheckBox1->setChecked(true);
        // The chart tab has its own pair of date boxes, separate from the pair that the list query
        // reads.
        f->DateEdit3->setDate(QDate(2025, 4, 1));
        f->DateEdit4->setDate(QDate(2025, 4, 30));
        f->BitBtn3->click();
        EXPECT_TRUE(f->DBChart1->points().isEmpty());
        EXPECT_EQ(sys.messages.count(), 0);

        // The chart is printed through Qt's own preview dialog, so the modal script has to catch
        // it. With the statistics dialog that makes two dialogs shown.
        script.then([&](QDialog* d) {
            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(d), nullptr);
            return int(QDialog::Rejected);
        });
        f->SpeedButton1->click();
        EXPECT_EQ(script.shown(), 2);
    });
}

TEST_F(StudentStatistics, ExportsTheList)
{
    open([&] {
        Choosers::setHandler([&](Choosers::Kind, const QString&) { return sys.dir.filePath(u"学员.csv"_s); });
        f->SpeedButton6->click();
        // The handler refers to this fixture's directory, so it is removed as soon as the export
        // is done, before an ASSERT can leave the body early.
        Choosers::setHandler({});
        QFile file(sys.dir.filePath(u"学员.csv"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(u"000001"_s));
        EXPECT_TRUE(text.contains(u"000002"_s));
        // 000012 entered on 31 May, outside the default period, so the export holds the filtered
        // list and not the whole table.
        EXPECT_FALSE(text.contains(u"000012"_s));
    });
}

TEST_F(StudentStatistics, TheAdvancedQueryNarrowsThisListAndItPrintsAsShown)
{
    open([&] {
        // Queued before the button is pressed, because the query dialog blocks the click until it
        // closes. It returns Accepted, unlike the scripts that merely dismiss a dialog.
        script.then([&](QDialog* d) {
            EXPECT_EQ(d, static_cast<QDialog*>(gjcxForm));
            EXPECT_FALSE(gjcxForm->CheckBox1->isChecked()); // every criterion emptied
            gjcxForm->Edit1->setText(u"01"_s);
            gjcxForm->BitBtn1->click();
            return int(QDialog::Accepted);
        });
        f->BitBtn2->click();
        EXPECT_EQ(script.titles().value(1), u"高级查询"_s);
        const QStringList shown = column(f->DBGrid1, 0);
        // 000010, 000011 and 000012 entered before June, so the advanced criteria take the place
        // of the period the screen opened with.
        EXPECT_EQ(shown, QStringList({u"000001"_s, u"000010"_s, u"000011"_s, u"000012"_s}));

        // Has to exist before the print click to receive the report. The printed numbers are
        // compared with the grid as read above, so the report must follow the advanced query.
        harness::CapturedPreview preview;
        f->SpeedButton1->click();
        EXPECT_EQ(preview.calls, 1);
        EXPECT_EQ(preview.document.title, u"学员信息表"_s);
        EXPECT_EQ(harness::printed(preview.document, u"QRDBText1"_s), shown);
    });
}
