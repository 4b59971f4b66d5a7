/*
 * Runs compaction and cleanup from the main window's menu against a filled database and compares
 * the contents of the tables before and after. The fixture loads students with courses, payments,
 * reminders, leave and check-ins, so that both operations have something to work on. A test
 * usually shows a student on the main panel, takes digests of the tables, presses the start button
 * through the modal script and compares again. Failures are forced from inside, by a step hook for
 * compaction and by a database trigger for cleanup. The audit table is left out of a comparison
 * where a successful run adds its own row to it.
 */
#include "screens/admin/sjys.h"
#include "rules/admin/cleanup.h"
#include "screens/admin/sjql.h"
#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class CompactAndClean : public ::testing::Test {
protected:
    SystemFixture sys;
    harness::ModalScript modal;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        Database& db = sys.db();
        // One transaction for all the rows: 46 inserts for each of 30 students plus 2 more make
        // 1382, and a commit for each would be slow.
        db.transaction([&] {
            for (int s = 1; s <= 30; ++s) {
                // Pads the number to six digits, so 1 becomes 000001, the number showStudent()
                // types.
                const Params p{{u"no"_s, u"%1"_s.arg(s, 6, 10, QLatin1Char('0'))}, {u"name"_s, u"学员%1"_s.arg(s)}};
                db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[学员状态]) values (:no,:name,'正常')"_s, p);
                db.exec(u"insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[有效次数]) values (:no,:name,'K01','钢琴',8)"_s,
                        p);
                db.exec(u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
                        "values (:no,:name,'2026-09-01 10:00:00',150000,0,100000,50000,'超级用户','交费课程：钢琴')"_s,
                        p);
                db.exec(u"insert into [事件提醒] ([学员编号],[学员姓名],[提醒类型],[提醒时间],[提醒内容]) values (:no,:name,'每天','08:00:00','带琴谱')"_s,
                        p);
                db.exec(u"insert into [学员请假] ([学员编号],[学员姓名],[请假日期],[开始日期],[结束日期],[备注]) "
                        "values (:no,:name,'2026-12-01 00:00:00','2026-12-01 00:00:00','2026-12-03 00:00:00','感冒')"_s,
                        p);
                db.exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values (:no,'进步很快')"_s, p);
                // Forty mornings from 2026-01-01 to 2026-02-09 for each student, 1200 rows in all,
                // which give the file enough bulk for a change in size to show.
                for (int c = 0; c < 40; ++c)
                    db.exec(u"insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
                            "values (:no,:name,:t,'K01','钢琴')"_s,
                            Params{{u"no"_s, p[u"no"_s]},
                                   {u"name"_s, p[u"name"_s]},
                                   {u"t"_s, QDateTime(QDate(2026, 1, 1).addDays(c), QTime(9, 0))}});
            }
            db.exec(
                u"insert into [课程设置] ([课程编号],[课程名称],[有效次数],[课程状态],[选中课程]) values ('K01','钢琴',8,'正常',0)"_s);
            db.exec(u"insert into [意向学员] ([学员姓名],[联系电话]) values ('王五','139')"_s);
        });
    }
    // The hook is static and outlives the test, while the lambdas set below may refer to the
    // test's local variables. It has to be removed after each test, failed ones included.
    void TearDown() override { Maintenance::setStepHook({}); }

    QString live() const { return sys.settings.databasePath(); }
    // Returns the kinds of the logged operations in the order they were written and checks on the
    // way that each row names the logged-in operator. It borrows the program's own query object
    // and closes it again.
    QStringList auditKinds()
    {
        QStringList kinds;
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select [操作类型],[操作员] from [操作日志] order by [编号]"_s);
        for (q.first(); !q.eof(); q.next()) {
            EXPECT_EQ(q.asString(u"操作员"_s), u"超级用户"_s);
            kinds << q.asString(u"操作类型"_s);
        }
        q.close();
        return kinds;
    }
    // Puts one student on the main panel and insists that the grids have rows; otherwise a later
    // check that the panel was emptied, or kept, would prove nothing.
    void showStudent()
    {
        mainForm->Edit1->setText(u"000001"_s);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
        ASSERT_EQ(mainForm->Label13->text(), u"000001"_s);
        ASSERT_EQ(mainForm->DBGrid1->model()->rowCount(), 1);
        ASSERT_GT(mainForm->DBGrid2->model()->rowCount(), 0);
    }
    // Emptied means without rows but still with columns: the grids have to keep their layout after
    // the data behind them was closed or deleted.
    void expectPanelEmpty()
    {
        EXPECT_TRUE(mainForm->Label13->text().isEmpty());
        for (DBGrid* g : {mainForm->DBGrid1, mainForm->DBGrid2, mainForm->DBGrid3, mainForm->DBGrid4, mainForm->DBGrid5}) {
            EXPECT_EQ(g->model()->rowCount(), 0) << g->objectName().toStdString();
            EXPECT_GT(g->model()->columnCount(), 0) << g->objectName().toStdString();
        }
    }
    // The rows of every table but the panel's work table, which the panel itself rewrites.
    std::map<std::string, std::string> content()
    {
        auto d = harness::tableDigests(sys.db());
        d.erase("临时上课登记");
        return d;
    }
    // The callback copies the pointers and is queued before the entry is triggered. It returns the
    // dialog's own result, so the tests can tell a completed run from a refused one.
    void press(QAction* entry, QDialog* screen, QPushButton* start)
    {
        modal.then([=](QDialog* d) {
            EXPECT_EQ(d, screen);
            start->click();
            return d->result();
        });
        entry->trigger();
    }
};

TEST_F(CompactAndClean, CompactionShrinksTheFileKeepsEveryRowAndEmptiesThePanel)
{
    // A file is already lying under the name compaction writes to. It must not stop the run, and
    // it has to be gone at the end.
    QFile leftover(Maintenance::compactFile(live()));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("an earlier attempt");
    leftover.close();
    // Deleted rows leave free pages inside an SQLite file, which does not shrink by itself. This
    // gives compaction something to hand back.
    sys.db().exec(u"delete from [学员上课登记] where [编号] % 2 = 0"_s);
    // Taken after the delete and without the audit table, to which compaction adds its own row.
    const auto before = harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s);
    const qint64 size = QFileInfo(live()).size();
    showStudent();

    QStringList seen;
    // Notes a step only while the progress window is visible, so a first entry proves both that
    // the window was up during the work and what it said.
    Maintenance::setStepHook([&](const QString& step) {
        if (ysgcForm->isVisible())
            seen << step + u":"_s + ysgcForm->windowTitle() + u":"_s + ysgcForm->Panel1->text();
    });
    press(mainForm->N22, sjysForm, sjysForm->BitBtn1);

    // value(0) gives an empty string when nothing was noted, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(seen.value(0), u"exported:压缩数据:正在压缩，请稍候......"_s);
    EXPECT_FALSE(ysgcForm->isVisible());
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), u"恭喜，您已经压缩数据成功！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(sjysForm->result(), QDialog::Accepted);
    EXPECT_LT(QFileInfo(live()).size(), size);
    // Every row as it was, and the compaction's own row in the audit trail.
    EXPECT_EQ(harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s), before);
    EXPECT_EQ(auditKinds(), QStringList{u"数据压缩"_s});
    EXPECT_FALSE(QFile::exists(Maintenance::compactFile(live())));
    expectPanelEmpty();
    // Loading a student again proves that the connection and the panel's queries work on the
    // compacted file.
    showStudent();
}

// Throws at two steps: once the copy is written, and once the live connection is closed. In both
// cases the old file has to be in use again afterwards and the half-made copy removed.
TEST_F(CompactAndClean, AFailedCompactionKeepsTheFileAndTheConnection)
{
    const auto before = content();
    for (const QString& at : {u"exported"_s, u"closed"_s}) {
        SCOPED_TRACE(at.toStdString());
        // Repeated in each pass, so that the check of the panel at the end starts from a filled
        // one.
        showStudent();
        Maintenance::setStepHook([at](const QString& step) {
            if (step == at)
                throw DbError(u"injected"_s);
        });
        sys.messages.clear();
        press(mainForm->N22, sjysForm, sjysForm->BitBtn1);
        ASSERT_EQ(sys.messages.count(), 1);
        EXPECT_EQ(sys.messages.lastText(), u"压缩失败,可能是其它程序也打开了此数据库，请退出其它程序后再试。"_s);
        EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
        EXPECT_NE(sjysForm->result(), QDialog::Accepted);
        EXPECT_FALSE(ysgcForm->isVisible());
        // Compared with the audit table included: a failed compaction leaves no row there.
        EXPECT_EQ(content(), before);
        EXPECT_FALSE(QFile::exists(Maintenance::compactFile(live())));
        // After the second step this means the connection was opened again, not just left open.
        ASSERT_TRUE(kelvraDMForm->mainADOC.isOpen());
        EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员基本信息]"_s)), 30);
        // Before the connection was closed the panel is left as it was; after, it is emptied.
        EXPECT_EQ(mainForm->Label13->text().isEmpty(), at == u"closed"_s);
    }
}

TEST_F(CompactAndClean, CleanupEmptiesTheSixActivityTablesAndNothingElse)
{
    const auto before = harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s);
    showStudent();
    press(mainForm->N23, sjqlForm, sjqlForm->BitBtn1);

    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), u"数据清理完毕！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(sjqlForm->result(), QDialog::Accepted);
    EXPECT_FALSE(ysgcForm->isVisible());
    // The progress window is hidden by now but keeps its last texts, so they can be read without a
    // hook.
    EXPECT_EQ(ysgcForm->windowTitle(), u"清理数据"_s);
    EXPECT_EQ(ysgcForm->Panel1->text(), u"正在清理，请稍候......"_s);
    auto after = harness::tableDigestsApartFrom(sys.db(), u"操作日志"_s);
    // Goes through the tables that existed before: those in the program's own cleanup list have to
    // be empty, and the others have to match their old digest.
    for (const auto& [table, digest] : before) {
        SCOPED_TRACE(table);
        const QString name = QString::fromStdString(table);
        if (Cleanup::activityTables().contains(name)) {
            EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [%1]"_s.arg(name))), 0);
        } else if (name != u"临时上课登记"_s) { // the panel's work table
            EXPECT_EQ(after[table], digest);
        }
    }
    EXPECT_EQ(auditKinds(), QStringList{u"数据清理"_s});
    EXPECT_EQ(Values::asInt(sys.db().scalar(u"select count(*) from [学员基本信息]"_s)), 30);
    expectPanelEmpty();
    // Cleanup may run again.
    sys.messages.clear();
    // The second run finds the six tables already empty and still has to report success and log
    // itself.
    press(mainForm->N23, sjqlForm, sjqlForm->BitBtn1);
    EXPECT_EQ(sys.messages.lastText(), u"数据清理完毕！"_s);
    // The first cleanup's row stays.
    EXPECT_EQ(auditKinds(), (QStringList{u"数据清理"_s, u"数据清理"_s}));
}

// RAISE(ABORT) in SQLite undoes only the statement that failed, not the earlier ones. That the
// first three tables are still full therefore shows that the whole cleanup was rolled back as one
// transaction.
TEST_F(CompactAndClean, ACleanupFailingAfterTheThirdTableLeavesAllSix)
{
    // The fourth delete (学员请假) fails in the engine.
    sys.db().exec(
        u"create temp trigger [kelv_fail] before delete on [学员请假] begin select raise(abort, 'injected'); end"_s);
    // The trigger fires per deleted row, so it relies on the leave rows the fixture inserted.
    showStudent();
    // Taken after the student is shown, because showing one rewrites the panel's work table and
    // this comparison includes it.
    const auto before = harness::tableDigests(sys.db());
    press(mainForm->N23, sjqlForm, sjqlForm->BitBtn1);
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_TRUE(sys.messages.lastText().contains(u"injected"_s)) << sys.messages.lastText().toStdString();
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
    EXPECT_NE(sjqlForm->result(), QDialog::Accepted);
    EXPECT_FALSE(ysgcForm->isVisible());
    // Covers the audit table too: a cleanup that failed is not logged.
    EXPECT_EQ(harness::tableDigests(sys.db()), before);
    EXPECT_EQ(mainForm->Label13->text(), u"000001"_s);
}

} // namespace
