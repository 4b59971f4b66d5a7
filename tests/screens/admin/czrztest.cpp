/*
 * Drives the 操作日志 screen from the main form's menu and checks its grid, its printed report and its
 * exported file. The fixture seeds five audit rows by setting the fixed clock to each row's time,
 * then leaves the clock on the evening of 21 December 2026, so the rows expected follow from known
 * dates. Steps on a dialog are queued first, and the action that opens the dialog then runs them.
 * Other tests check who may open the screen, and that rows written by a repayment or a status
 * change name the operator logged in.
 */
#include "screens/admin/czrz.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "rules/admin/audit.h"
#include "rules/admin/operators.h"
#include "rules/students/rosterrules.h"
#include "screens/fees/xyjfw.h"
#include "widgets/choosers.h"
#include "widgets/moneyedit.h"
#include "support/readers.h"
#include "support/school.h"
#include "support/system.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Audit::Kind;
using harness::ModalScript;
using harness::SystemFixture;

namespace {

// One second after the newest seeded row, so no row lies in the future.
const QDateTime kNow(QDate(2026, 12, 21), QTime(21, 0, 0));
constexpr int kContent = 5; // the grid's 内容 column

class AuditList : public ::testing::Test {
protected:
    SystemFixture sys;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        // The gate test needs one operator with this right and one for whom it is recorded as off.
        // 赵老师 also has no audit rows, which gives the filter test an operator with an empty
        // result.
        sys.addOperator(u"李老师"_s, u"1"_s, {{u"操作权限"_s, true}});
        sys.addOperator(u"赵老师"_s, u"2"_s, {{u"操作权限"_s, false}});
        // 王老师 was deleted since: the list still names him.
        // clang-format off
        const struct { QDateTime at; const char* who; Kind kind; const char* student; const char* content; } rows[] = {
            {{QDate(2026, 11, 30), QTime(18, 0)}, "超级用户", Kind::Payment, "000001", "十一月的交费"},
            {{QDate(2026, 12, 1), QTime(0, 0)}, "超级用户", Kind::Registration, "000002", "李四报名"},
            {{QDate(2026, 12, 10), QTime(10, 0)}, "李老师", Kind::Refund, "000001", "张三退费"},
            {{QDate(2026, 12, 21), QTime(8, 0)}, "王老师", Kind::Cleanup, "", "清理"},
            {{QDate(2026, 12, 21), QTime(20, 59, 59)}, "李老师", Kind::Edit, "000002", "李四改电话"},
        };
        // clang-format on
        for (const auto& r : rows) {
            // Audit::record is handed no time, so the clock has to stand at the row's time before
            // the call.
            Clock::setFixed(r.at);
            Audit::record(sys.db(), r.kind, QString::fromUtf8(r.student), QString::fromUtf8(r.content),
                          QString::fromUtf8(r.who));
        }
        Clock::setFixed(kNow);
    }
    void TearDown() override
    {
        // Both settings live outside the fixture and would otherwise outlast this test.
        Clock::setFixed({});
        Choosers::setHandler({});
    }
    // Queues the steps of the relogin dialog, then opens it from the toolbar. The assertion at the
    // end leaves only this helper when it fails, so the calling test goes on under the wrong
    // operator.
    void loginAs(const QString& name, const QString& pw)
    {
        ModalScript modal;
        modal.then([&](QDialog* d) {
            reloginForm->ComboBox1->setCurrentIndex(reloginForm->ComboBox1->findText(name));
            reloginForm->Edit1->setText(pw);
            reloginForm->BitBtn1->click();
            return d->result();
        });
        mainForm->ToolButton9->trigger();
        ASSERT_EQ(LoginForm->OperatorName, name);
    }
    // Opens 操作日志 from the menu and runs `step` on it.
    void withScreen(const std::function<void(TczrzForm*)>& step)
    {
        ModalScript modal;
        // Has to be queued before the menu action below, which opens the dialog and runs the step
        // before it returns; that is why capturing by reference works here.
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, czrzForm);
            step(czrzForm);
            return int(QDialog::Rejected);
        });
        mainForm->N27->trigger();
    }
    static QStringList shown(TczrzForm* f) { return harness::column(f->DBGrid1, kContent); }
};

TEST_F(AuditList, OpensOnTheMonthSoFarForEveryOperatorAndStudent)
{
    withScreen([&](TczrzForm* f) {
        // The range opens from the first of the clock's month to the clock's day. That leaves out
        // the row of 30 November and keeps the one at midnight on 1 December.
        EXPECT_EQ(f->DateEdit1->date(), QDate(2026, 12, 1));
        EXPECT_EQ(f->DateEdit2->date(), QDate(2026, 12, 21));
        EXPECT_EQ(f->ComboBox1->currentText(), u"全部"_s);
        QStringList operators;
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            operators << f->ComboBox1->itemText(i);
        // First 全部, then the operators on record, then names found only in the log: 1 + 3 + 1 = 5.
        EXPECT_EQ(operators, QStringList{u"全部"_s} + Operators::names() + QStringList{u"王老师"_s});
        EXPECT_EQ(operators.size(), 5);
        // Oldest first.
        EXPECT_EQ(shown(f), (QStringList{u"李四报名"_s, u"张三退费"_s, u"清理"_s, u"李四改电话"_s}));
        // The row seeded at midnight shows its date alone, with no 00:00:00 after it.
        EXPECT_EQ(harness::cell(f->DBGrid1, 0, 1), u"2026-12-01"_s);
        EXPECT_EQ(harness::cell(f->DBGrid1, 3, 2), u"李老师"_s);
        EXPECT_EQ(harness::cell(f->DBGrid1, 3, 3), u"修改学员"_s);
        EXPECT_EQ(harness::cell(f->DBGrid1, 3, 4), u"000002"_s);
    });
}

TEST_F(AuditList, FiltersByDatesOperatorAndStudent)
{
    // clang-format off
    const struct {
        const char* what;
        // Both days count in full: 30 November alone finds the row of 18:00, and 1 December alone
        // finds the row at 00:00.
        QDate from, to;
        // A student number may have blanks around it: " 000001 " still finds both rows of that
        // student.
        QString who, student;
        QStringList rows;
    } cases[] = {
        {"one whole day", {2026, 11, 30}, {2026, 11, 30}, u"全部"_s, {}, {u"十一月的交费"_s}},
        {"a day's first and last second", {2026, 12, 1}, {2026, 12, 1}, u"全部"_s, {}, {u"李四报名"_s}},
        {"an operator", {2026, 11, 1}, {2026, 12, 31}, u"李老师"_s, {}, {u"张三退费"_s, u"李四改电话"_s}},
        {"a deleted operator", {2026, 11, 1}, {2026, 12, 31}, u"王老师"_s, {}, {u"清理"_s}},
        {"a student", {2026, 11, 1}, {2026, 12, 31}, u"全部"_s, u" 000001 "_s, {u"十一月的交费"_s, u"张三退费"_s}},
        {"operator and student", {2026, 12, 1}, {2026, 12, 21}, u"李老师"_s, u"000002"_s, {u"李四改电话"_s}},
        {"nothing in the dates", {2026, 12, 22}, {2026, 12, 31}, u"全部"_s, {}, {}},
        {"nobody's rows", {2026, 11, 1}, {2026, 12, 31}, u"赵老师"_s, {}, {}},
    };
    // clang-format on
    withScreen([&](TczrzForm* f) {
        // The cases share one open screen, so each sets all four filters and nothing carries over
        // from the one before.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            f->DateEdit1->setDate(c.from);
            f->DateEdit2->setDate(c.to);
            f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(c.who));
            f->Edit1->setText(c.student);
            f->BitBtn1->click();
            EXPECT_EQ(shown(f), c.rows);
        }
    });
    // An empty result is no error: two of the cases find no rows, and still no message comes.
    EXPECT_EQ(sys.messages.count(), 0);
}

TEST_F(AuditList, PrintsAndExportsTheRowsShown)
{
    // Declared before the screen opens, so that it is in place when the report is printed.
    harness::CapturedPreview preview;
    const QString path = sys.dir.filePath(u"log.csv"_s);
    // Answers the file chooser with a path in the fixture's folder, so no dialog waits for a user.
    Choosers::setHandler([&](Choosers::Kind, const QString&) { return path; });
    withScreen([&](TczrzForm* f) {
        f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(u"李老师"_s));
        f->BitBtn1->click();
        // Printing and exporting come after the query, so both must show the filtered rows and not
        // the four the screen opened with.
        f->SpeedButton1->click();
        f->SpeedButton2->click();
    });
    ASSERT_EQ(preview.calls, 1);
    const ReportDocument& d = preview.document;
    EXPECT_EQ(d.title, u"操作日志"_s);
    EXPECT_EQ(harness::printed(d, u"QRDBText5"_s), (QStringList{u"张三退费"_s, u"李四改电话"_s}));
    EXPECT_EQ(harness::printed(d, u"QRDBText2"_s), (QStringList{u"李老师"_s, u"李老师"_s}));
    // The dates were left as the screen set them, so the report states the month so far.
    EXPECT_TRUE(d.pages[0].texts().contains(u"2026-12-01 至 2026-12-21"_s));

    EXPECT_EQ(sys.messages.lastText(), u"数据已导出到文件："_s + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The byte order mark is taken out, and the empty part after the last line end is skipped.
    // What remains is the header and two rows, 3 lines.
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(u"操作时间,操作员,操作类型,学员编号,内容"_s));
    EXPECT_TRUE(lines[1].contains(u"李老师,学员退费,000001,张三退费"_s));
}

TEST_F(AuditList, AHalfTypedDateIsRefusedAndTheListStays)
{
    withScreen([&](TczrzForm* f) {
        const QStringList before = shown(f);
        f->QWidget::show();
        f->activateWindow();
        // QApplication::focusWidget() gives a widget only while a window of the program is active,
        // so the focus check below depends on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        f->DateEdit2->setFocus();
        // With the cursor moved to the end of 2026-12-21, the two Backspaces take away the 1 and
        // then the 2.
        f->DateEdit2->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(f->DateEdit2, Qt::Key_End);
        QTest::keyClick(f->DateEdit2, Qt::Key_Backspace);
        QTest::keyClick(f->DateEdit2, Qt::Key_Backspace);
        // Makes sure the date really is incomplete; with a whole date the query would have nothing
        // to refuse.
        ASSERT_EQ(f->DateEdit2->text(), u"2026-12-"_s);
        f->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"查询日期不正确，请按yyyy-mm-dd输入日期！"_s);
        EXPECT_EQ(QApplication::focusWidget(), f->DateEdit2);
        EXPECT_EQ(shown(f), before);
    });
}

TEST_F(AuditList, OnlyOperatorsWithTheRightToSetRightsOpenIt)
{
    loginAs(u"赵老师"_s, u"2"_s);
    sys.messages.clear();
    // No dialog steps are queued: the refusal has to come in place of the screen.
    mainForm->N27->trigger();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);

    loginAs(u"李老师"_s, u"1"_s);
    // The same four rows 超级用户 sees: the list is not narrowed to the rows of whoever is logged in.
    withScreen([&](TczrzForm* f) { EXPECT_EQ(shown(f).size(), 4); });
}

// A repayment at the payment dialog, by the operator logged in: a failure
// at any statement of its write (BEGIN, the payment, its row, COMMIT) leaves
// neither; the one that went through is in the list.
TEST_F(AuditList, ARepaymentShowsWithItsAmountsAndTheOperatorLoggedIn)
{
    loginAs(u"李老师"_s, u"1"_s);
    school::addStudent(sys.db(), {u"000003"_s, u"王五"_s});
    // 900 due and 600 paid leave 300 owing, which the repayment's row later shows as 300.00
    // received and -300.00 owed.
    school::addPayment(sys.db(), u"000003"_s, u"王五"_s, Money::fromYuan(900), {}, Money::fromYuan(600));
    xyjfWForm->prepare(u"000003"_s, u"王五"_s);
    const auto before = harness::tableDigests(sys.db());
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        sys.messages.clear();
        sys.db().failNthStatement(n);
        xyjfWForm->BitBtn1->click();
        // The armed failure was used up. Were it still pending, the write would have run fewer
        // than n statements and this round would prove nothing.
        EXPECT_FALSE(sys.db().failurePending());
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
        // Equal digests mean that the failed write left no trace in the tables. The dialog is not
        // prepared again, so it must also keep its entries for the next click.
        EXPECT_EQ(harness::tableDigests(sys.db()), before);
    }
    // With 0 no statement fails, and the fifth click goes through.
    sys.db().failNthStatement(0);
    xyjfWForm->BitBtn1->click();
    withScreen([&](TczrzForm* f) {
        f->Edit1->setText(u"000003"_s);
        f->BitBtn1->click();
        // A single row: neither the payment added in the setup nor the four failed attempts left
        // one for this student.
        ASSERT_EQ(shown(f), (QStringList{u"应付金额：0.00，优惠金额：0.00，实收金额：300.00，欠费金额：-300.00"_s}));
        EXPECT_EQ(harness::cell(f->DBGrid1, 0, 2), u"李老师"_s);
        EXPECT_EQ(harness::cell(f->DBGrid1, 0, 3), u"补交欠费"_s);
    });
}

// The rules that are not handed an operator write the one logged in last,
// also after logging in again as somebody else.
TEST_F(AuditList, RowsOfRulesNamingNobodyNameTheOperatorLoggedIn)
{
    school::addStudent(sys.db(), {u"000003"_s, u"王五"_s});
    // The second round logs in as somebody else, so a name kept from the first login would show.
    for (const QString& who : {u"李老师"_s, u"超级用户"_s}) {
        SCOPED_TRACE(who.toStdString());
        loginAs(who, who == u"李老师"_s ? u"1"_s : u"0472"_s);
        // The second round sets another status than the first, so it changes the student again.
        RosterRules::setStatus(sys.db(), u"000003"_s, who == u"李老师"_s ? u"已毕业"_s : u"正常"_s);
        // The highest 编号 belongs to the row just written.
        EXPECT_EQ(Values::asString(sys.db().scalar(u"select [操作员] from [操作日志] order by [编号] desc limit 1"_s)),
                  who);
    }
}

} // namespace
