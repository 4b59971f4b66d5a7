#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "platform/clock.h"
#include "students/xyxxqkreport.h"
#include "support/system.h"

#include <QTest>
#include <gtest/gtest.h>

using harness::SystemFixture;

namespace {
Params money(std::initializer_list<std::pair<const char*, qint64>> cents)
{
    Params p;
    for (const auto& c : cents)
        p.insert(QString::fromLatin1(c.first), QVariant::fromValue(Money::fromCents(c.second)));
    return p;
}
} // namespace

class StudentPanel : public ::testing::Test {
protected:
    SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        addStudent("000001", "张三", "正常");
        addStudent("000002", "李四", "正常");
        addStudent("000003", "张小明", "已毕业");
        addStudent("000004", "O'Neil张", "正常");
        // 000001 has a bit of everything.
        Database& db = sys.db();
        db.exec("insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[有效次数],[备注]) "
                "values ('000001','张三','K01','钢琴',:t,:f,20,8,'周六上午')",
                {{"t", QDateTime(QDate(2026, 9, 1), QTime(10, 0))}, {"f", QVariant::fromValue(Money::fromYuan(1500))}});
        const QString pay = "insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注]) "
                            "values ('000001','张三',:t,:yf,:yh,:ss,:qf,'超级用户',:bz)";
        Params p1 = money({{"yf", 150000}, {"yh", 10000}, {"ss", 100000}, {"qf", 40000}});
        p1.insert("t", QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
        p1.insert("bz", "交费课程：钢琴");
        db.exec(pay, p1);
        Params p2 = money({{"yf", 0}, {"yh", 0}, {"ss", 12550}, {"qf", -12550}});
        p2.insert("t", QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
        p2.insert("bz", "补交欠费");
        db.exec(pay, p2);
        for (int d = 1; d <= 3; ++d)
            db.exec("insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) values ('000001','张三',:t,'K01',:c)",
                    {{"t", QDateTime(QDate(2026, 11, d), QTime(9, 0))}, {"c", QString("钢琴%1").arg(d)}});
        db.exec("insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
                "values ('000001','张三','','每天','08:00:00','带琴谱')");
        db.exec("insert into [学员请假] ([学员编号],[学员姓名],[请假日期],[开始日期],[结束日期],[操作员],[备注]) "
                "values ('000001','张三',:a,:a,:b,'超级用户','感冒')",
                {{"a", QDate(2026, 12, 1)}, {"b", QDate(2026, 12, 3)}});
        db.exec("insert into [学员学习情况] ([学员编号],[学习情况]) values ('000001','进步很快')");
    }
    void addStudent(const QString& no, const QString& name, const QString& status)
    {
        sys.db().exec("insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员性别],[学员状态],"
                      "[证件号码],[联系地址],[备注信息]) values (:no,:name,:rx,'13800000000','0571-8888',"
                      "'男',:st,'330100200001010011','杭州市西湖区','喜欢音乐')",
                      {{"no", no}, {"name", name}, {"rx", QDate(2026, 9, 1)}, {"st", status}});
    }
    void lookUp(const QString& text)
    {
        mainForm->Edit1->setText(text);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    }
    static QString cell(DBGrid* g, int row, int col)
    {
        return g->model()->index(row, col).data().toString();
    }
};

TEST_F(StudentPanel, StartsEmptyWithColumnsAndNoRows)
{
    EXPECT_TRUE(mainForm->Label13->text().isEmpty());
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->PageControl1->currentIndex(), 0);
    EXPECT_EQ(mainForm->DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(mainForm->DBGrid1->model()->columnCount(), 8);
    EXPECT_TRUE(mainForm->DBGrid1->isColumnHidden(7));
    EXPECT_TRUE(mainForm->DBGrid4->isColumnHidden(0));
    EXPECT_EQ(mainForm->DBGrid3->columnWidth(0), 120);
}

TEST_F(StudentPanel, EnterShowsEverythingAboutTheStudent)
{
    lookUp("  000001 ");
    EXPECT_EQ(sys.messages.count(), 0);
    EXPECT_EQ(mainForm->Label13->text(), "000001");
    EXPECT_EQ(mainForm->Label14->text(), "张三");
    EXPECT_EQ(mainForm->Label15->text(), "男");
    EXPECT_EQ(mainForm->Label16->text(), "330100200001010011");
    EXPECT_EQ(mainForm->Label17->text(), "正常");
    EXPECT_EQ(mainForm->Label18->text(), "2026-09-01");
    EXPECT_EQ(mainForm->Label19->text(), "3次");
    EXPECT_EQ(mainForm->Label20->text(), "274.50元");
    EXPECT_EQ(mainForm->Label21->text(), "13800000000；0571-8888");
    EXPECT_EQ(mainForm->Label22->text(), "杭州市西湖区");
    EXPECT_EQ(mainForm->Memo1->toPlainText(), "喜欢音乐");
    EXPECT_EQ(mainForm->Label23->text(), "优惠后应收1400.00元，实际收款1125.50元，欠款274.50元");
    EXPECT_EQ(mainForm->Edit1->text(), "  000001 ");

    ASSERT_EQ(mainForm->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 1), "钢琴");
    EXPECT_EQ(cell(mainForm->DBGrid1, 0, 5), "8");
    // History newest first, numbered 1..3.
    ASSERT_EQ(mainForm->DBGrid2->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(mainForm->DBGrid2, r, 0), QString::number(r + 1));
        EXPECT_EQ(cell(mainForm->DBGrid2, r, 1), QString("钢琴%1").arg(3 - r));
    }
    EXPECT_EQ(cell(mainForm->DBGrid2, 0, 2), "2026-11-03 09:00:00");
    ASSERT_EQ(mainForm->DBGrid3->model()->rowCount(), 2);
    EXPECT_EQ(cell(mainForm->DBGrid3, 0, 3), "125.50");   // newest first
    EXPECT_EQ(cell(mainForm->DBGrid3, 1, 4), "400.00");
    EXPECT_EQ(mainForm->DBGrid4->model()->rowCount(), 1);
    EXPECT_EQ(mainForm->DBGrid5->model()->rowCount(), 1);
    EXPECT_EQ(cell(mainForm->DBGrid5, 0, 2), "2026-12-01");
    EXPECT_EQ(mainForm->Memo2->toPlainText(), "进步很快");
}

TEST_F(StudentPanel, StudentWithoutActivityShowsZeros)
{
    lookUp("000001");
    lookUp("000002");
    EXPECT_EQ(mainForm->Label14->text(), "李四");
    EXPECT_EQ(mainForm->Label19->text(), "0次");
    EXPECT_EQ(mainForm->Label20->text(), "0.00元");
    EXPECT_EQ(mainForm->Label23->text(), "优惠后应收0.00元，实际收款0.00元，欠款0.00元");
    for (DBGrid* g : {mainForm->DBGrid1, mainForm->DBGrid2, mainForm->DBGrid3, mainForm->DBGrid4, mainForm->DBGrid5})
        EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_TRUE(mainForm->Memo2->toPlainText().isEmpty());
}

TEST_F(StudentPanel, UnknownNumberKeepsThePanelAndEmptyDoesNothing)
{
    lookUp("000001");
    lookUp("999999");
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), "学员编号不存在！");
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(mainForm->Label13->text(), "000001");
    EXPECT_EQ(mainForm->DBGrid2->model()->rowCount(), 3);
    lookUp("   ");
    EXPECT_EQ(sys.messages.count(), 1);
}

TEST_F(StudentPanel, GraduatedStudentFoundByNumberButNotInThePicker)
{
    lookUp("000003");
    EXPECT_EQ(mainForm->Label17->text(), "已毕业");
    mainForm->BitBtn1->click();
    EXPECT_TRUE(mainForm->Panel12->isVisible());
    QStringList listed;
    for (int r = 0; r < mainForm->DBGrid7->model()->rowCount(); ++r)
        listed << cell(mainForm->DBGrid7, r, 0);
    EXPECT_EQ(listed.join(','), "000001,000002,000004");
}

TEST_F(StudentPanel, PickerNarrowsOnNumberOrNameWithQuotes)
{
    mainForm->Edit1->setText("张");
    mainForm->SpeedButton1->click();
    EXPECT_TRUE(mainForm->Edit4->text().isEmpty());
    EXPECT_EQ(mainForm->DBGrid7->model()->rowCount(), 2);   // 张三, O'Neil张; 张小明 graduated
    struct Case { const char* typed; int rows; };
    for (const Case& c : {Case{"O'N", 1}, Case{"0002", 1}, Case{"00000", 3}, Case{"'", 1}, Case{"无此人", 0},
                          Case{"", 3}, Case{"*", 3}}) {
        SystemFixture::type(mainForm->Edit4, QString());
        mainForm->Edit4->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(mainForm->DBGrid7->model()->rowCount(), c.rows) << c.typed;
    }
    mainForm->Edit4->setText("李");
    mainForm->BitBtn17->click();
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), "000002");
    EXPECT_EQ(mainForm->Edit1->text(), "张");
    EXPECT_FALSE(kelvraDMForm->ADODS_cxxy.isOpen());

    // Selecting from an empty list does nothing.
    mainForm->BitBtn1->click();
    mainForm->Edit4->setText("无此人");
    mainForm->BitBtn17->click();
    EXPECT_TRUE(mainForm->Panel12->isVisible());
    mainForm->BitBtn18->click();
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), "000002");
}

TEST_F(StudentPanel, StudyRecordSavedTwiceIsOneRow)
{
    mainForm->BitBtn15->click();
    EXPECT_EQ(sys.messages.lastText(), "请首先选择学员！");
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    lookUp("000002");
    mainForm->Memo2->setPlainText("  第一次  ");
    mainForm->BitBtn15->click();
    EXPECT_EQ(sys.messages.lastText(), "学习情况保存完毕！");
    mainForm->Memo2->setPlainText("第二次");
    mainForm->BitBtn15->click();
    EXPECT_EQ(Values::asInt(sys.db().scalar("select count(*) from [学员学习情况] where [学员编号]='000002'")), 1);
    EXPECT_EQ(Values::asString(sys.db().scalar("select [学习情况] from [学员学习情况] where [学员编号]='000002'")), "第二次");
    lookUp("000001");
    lookUp("000002");
    EXPECT_EQ(mainForm->Memo2->toPlainText(), "第二次");
}

TEST_F(StudentPanel, StudyRecordSheetCarriesThePanelTexts)
{
    lookUp("000001");
    harness::ModalScript modal;
    ReportDocument shown;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "打印预览");
        return 0;
    });
    mainForm->BitBtn16->click();
    EXPECT_EQ(modal.shown(), 1);
    const ReportDocument doc = xyxxqkreportForm->QuickRep1->render();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pages[0].texts();
    for (const char* t : {"000001", "张三", "男", "330100200001010011", "正常", "2026-09-01", "3次", "274.50元",
                          "13800000000；0571-8888", "杭州市西湖区", "喜欢音乐", "进步很快"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST_F(StudentPanel, PickerIsUsableFromTheKeyboard)
{
    mainForm->BitBtn1->click();
    QTest::keyClick(mainForm->Edit4, Qt::Key_Down);
    QTest::keyClick(mainForm->Edit4, Qt::Key_Return);
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), "000002");
    mainForm->BitBtn1->click();
    QTest::keyClick(mainForm->Edit4, Qt::Key_Escape);
    EXPECT_FALSE(mainForm->Panel12->isVisible());
    EXPECT_EQ(mainForm->Label13->text(), "000002");
}
