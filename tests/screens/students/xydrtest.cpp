#include "app/forms.h"
#include "app/main.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "rules/students/pinyin.h"
#include "screens/students/xydr.h"
#include "screens/students/xyjbxx.h"
#include "support/harness.h"
#include "support/school.h"
#include "support/system.h"
#include "widgets/choosers.h"
#include "widgets/exporter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::SystemFixture;

namespace {

class ImportScreen : public ::testing::Test {
protected:
    SystemFixture sys;
    TxydrForm* f = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        f = xydrForm;
        Clock::setFixed(QDateTime(QDate(2026, 12, 21), QTime(10, 0)));
        // With automatic numbering off, a row without a number is refused, which the expected
        // verdicts rely on.
        sys.db().exec(u"update [其它设置] set [自动编号]=0"_s);
        // Takes number 0005 in advance, so the file's row with that number is a duplicate.
        school::addStudent(sys.db(), {u"0005"_s, u"李四"_s});
    }
    // Both settings outlive the fixture object, so without this a fixed time or an old path would
    // carry over into later tests.
    void TearDown() override
    {
        Clock::setFixed({});
        Choosers::setHandler({});
    }

    // The file is closed when out goes out of scope, so its content is complete before the caller
    // uses the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(sys.dir.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // The file is chosen through 选择文件.
    void choose(const QString& path)
    {
        // The path is captured by value because the handler stays installed after choose() has
        // returned.
        Choosers::setHandler([path](Choosers::Kind kind, const QString&) {
            EXPECT_EQ(kind, Choosers::Kind::OpenFile);
            return Choosers::Answer(path);
        });
        f->BitBtn3->click();
    }
    // Opens 导入学员 from the 学员管理 menu and runs body while it is up.
    void withImport(const std::function<void()>& body)
    {
        harness::ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, f);
            body();
            return d->result();
        });
        mainForm->N28->trigger();
        // Shows that the dialog really opened; otherwise body, with all its checks, would have
        // been skipped unnoticed.
        EXPECT_EQ(modal.shown(), 1);
    }
    QStringList results() const
    {
        QStringList out;
        // Row 0 holds the headings, so the verdicts start at row 1. An empty grid gives an empty
        // list.
        for (int r = 1; r < f->StringGrid1->rowCount(); ++r)
            out.append(f->StringGrid1->item(r, 0)->text());
        return out;
    }
    // Reads the table afresh on each call. An empty field leaves nothing between two bars, as in
    // 2025-09-02||二班 for a student without a mobile.
    QStringList students()
    {
        QStringList out;
        Dataset q(sys.db(), u"q"_s,
                  u"select [学员编号],[学员姓名],[入学时间],[移动电话],[备注信息],[学员状态] from [学员基本信息] "
                  "order by [学员编号]"_s);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells.append(Values::display(q.valueAt(q.currentRow(), i), q.fieldKind(i)));
            out.append(cells.join(u'|'));
        }
        return out;
    }

    // The headings 学号, 手机 and 入学日期 differ from the field names on purpose, and 班级 matches no
    // field. The rows are one good one, one with a number already taken, one without a number, and
    // one with a slashed date and no mobile.
    const QByteArray kList = "学号,姓名,手机,入学日期,班级\n"
                             "0001,王小明,13812345678,2025-09-01,一班\n"
                             "0005,重名,,2025-09-01,\n"
                             ",无号,,,\n"
                             "0002,单丽,,2025/9/2,二班\n";
};

TEST_F(ImportScreen, ThePreviewShowsTheMappingAndTheRefusedRowsAndNothingIsWrittenUntilConfirmed)
{
    // Digests of the tables before anything happens, compared again after the preview and after
    // the refused confirmation.
    const auto before = harness::tableDigests(sys.db());
    withImport([&] {
        EXPECT_FALSE(f->BitBtn1->isEnabled());
        choose(file(u"名单.csv"_s, kList));
        QStringList mapped;
        for (const QComboBox* box : f->Mapping)
            mapped.append(box->currentText());
        EXPECT_EQ(mapped, QStringList({u"学员编号"_s, u"学员姓名"_s, u"移动电话"_s, u"入学时间"_s, u"（不导入）"_s}));
        EXPECT_EQ(results(), QStringList({u"可导入"_s, u"重复的学员编号！（已有此编号的学员）"_s,
                                          u"学员编号不能为空！"_s, u"可导入"_s}));
        EXPECT_EQ(f->Memo1->toPlainText(),
                  u"第3行 重名：重复的学员编号！（已有此编号的学员）\n第4行 无号：学员编号不能为空！"_s);
        EXPECT_EQ(f->Label1->text(), u"共 4 行：可导入 2 行，不能导入 2 行。"_s);
        // Column 0 of the grid is the verdict, so the file's first column appears as column 1.
        EXPECT_EQ(f->StringGrid1->item(2, 1)->text(), u"0005"_s);

        // A column changed: checked again at once.
        f->Mapping[0]->setCurrentText(u"（不导入）"_s);
        // Without a number column all four rows fail the same check, and with nothing left to
        // import the button is disabled.
        EXPECT_EQ(results(), QStringList(4, u"学员编号不能为空！"_s));
        EXPECT_FALSE(f->BitBtn1->isEnabled());
        f->Mapping[0]->setCurrentText(u"学员编号"_s);
        // Sends the class column into the remarks, which is why 一班 and 二班 turn up there in the
        // final rows.
        f->Mapping[4]->setCurrentText(u"备注信息"_s);
        EXPECT_TRUE(f->BitBtn1->isEnabled());
        EXPECT_EQ(harness::tableDigests(sys.db()), before);

        // Asked first; a No writes nothing.
        sys.messages.answer(QMessageBox::Cancel);
        f->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"确定导入 2 名学员吗？另有 2 行不能导入，将不导入。"_s);
        EXPECT_EQ(harness::tableDigests(sys.db()), before);

        sys.messages.answer(QMessageBox::Ok);
        f->BitBtn1->click();
        EXPECT_EQ(sys.messages.lastText(), u"已导入 2 名学员。"_s);
        EXPECT_EQ(f->result(), QDialog::Accepted);
    });
    // 2025/9/2 is stored as the date 2025-09-02, and the new students get the status 正常 although
    // the file has no such column. The existing 0005 keeps its own name and data.
    EXPECT_EQ(students(),
              QStringList({u"0001|王小明|2025-09-01|13812345678|一班|正常"_s, u"0002|单丽|2025-09-02||二班|正常"_s,
                           u"0005|李四|2025-09-01|13800000000|学钢琴三年|正常"_s}));
    // The import also has to build the pinyin, or the new student could not be found by it.
    EXPECT_EQ(Pinyin::matchingNumbers(sys.db(), u"shanli"_s), QStringList{u"0002"_s});
}

TEST_F(ImportScreen, AFailureAtAnyStatementOfTheImportLeavesEveryTableAsItWas)
{
    withImport([&] {
        choose(file(u"名单.csv"_s, kList));
        const int ran = harness::failEachStatement(
            sys.db(),
            [&] {
                // This runs many times in one dialog, so the result, messages and answer are reset
                // on each round; an outcome left from the previous round could otherwise hide a
                // wrong one.
                f->setResult(QDialog::Rejected);
                sys.messages.clear();
                sys.messages.answer(QMessageBox::Ok);
                f->BitBtn1->click();
            },
            [&] {
                EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
                EXPECT_EQ(f->result(), QDialog::Rejected);
            });
        // A lower limit on the statements tried, so the test cannot pass by exercising just one or
        // two of them.
        EXPECT_GT(ran, 6);
        // The last round goes through undisturbed, so failed attempts do not stop a later import
        // in the same dialog.
        EXPECT_EQ(sys.messages.lastText(), u"已导入 2 名学员。"_s);
    });
    // The existing 0005 plus two imported students; rows surviving from a failed round would show
    // up here or block the final one.
    EXPECT_EQ(school::count(sys.db(), u"select count(*) from [学员基本信息]"_s), 3);
    // Three rows for two students, because 单 in 单丽 has two readings and 王小明 needs only one.
    EXPECT_EQ(school::count(sys.db(), u"select count(*) from [学员拼音] where [学员编号] in ('0001','0002')"_s), 3);
}

TEST_F(ImportScreen, UnreadableFilesAreToldAndLeaveThePreviewEmpty)
{
    withImport([&] {
        // One file is not the format its suffix claims; the other is readable but has headings and
        // no students. Both must end in one error message and an empty grid.
        for (const auto& [name, bytes] : {std::pair{u"坏.xlsx"_s, QByteArray("not a zip")},
                                          std::pair{u"只有标题.csv"_s, QByteArray("学员编号,学员姓名\n")}}) {
            SCOPED_TRACE(name.toStdString());
            sys.messages.clear();
            choose(file(name, bytes));
            EXPECT_EQ(sys.messages.count(), 1);
            EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(f->StringGrid1->rowCount(), 0);
            EXPECT_FALSE(f->BitBtn1->isEnabled());
        }
        // Cancelling the chooser changes nothing.
        Choosers::setHandler([](Choosers::Kind, const QString&) { return Choosers::Answer(); });
        f->BitBtn3->click();
        EXPECT_TRUE(f->Edit1->text().isEmpty());
    });
}

// What the roster exports reads back through the import as it was, in
// either file type.
TEST_F(ImportScreen, TheRostersOwnExportReadsBackUnchanged)
{
    // The rows hold what a file format easily damages: leading zeros in numbers, commas, double
    // quotes, a line break inside a remark, a text starting with an equals sign, and a missing
    // birthday.
    Database& db = sys.db();
    // clang-format off
    const struct { const char* no; const char* name; const char* status; const char* birthday; const char* remark; } rows[] = {
        {"0001", "王小明", "正常", "2010-05-06", "钢琴, 四级"},
        {"0010", "O'Neil \"Tom\"", "已毕业", nullptr, "=1+2"},
        {"0100", "单丽", "正常", "2012-12-31", "第一行\n第二行"},
    };
    // clang-format on
    for (const auto& r : rows) {
        db.exec(u"insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员生日],[学员性别],"
                "[学员状态],[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) values (:no,:name,:rx,"
                "'13800000000','0571-8888',:sr,'男',:st,'朋友介绍','身份证','330100200001010011','杭州市, 西湖区',:bz,'')"_s,
                {{u"no"_s, QString::fromUtf8(r.no)},
                 {u"name"_s, QString::fromUtf8(r.name)},
                 {u"rx"_s, QDate(2025, 3, 1)},
                 {u"sr"_s,
                  r.birthday ? QVariant(QDate::fromString(QString::fromLatin1(r.birthday), Qt::ISODate)) : QVariant()},
                 {u"st"_s, QString::fromUtf8(r.status)},
                 {u"bz"_s, QString::fromUtf8(r.remark)}});
    }
    db.exec(u"delete from [学员基本信息] where [学员编号]='0005'"_s);
    // Null is written as a marker of its own, so a birthday that came back as an empty value
    // instead of null would count as a difference.
    const auto studentRows = [&] {
        QStringList out;
        Dataset q(db, u"q"_s, u"select * from [学员基本信息] order by [学员编号]"_s);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells.append(q.valueAt(r, i).isNull() ? u"<null>"_s : Values::display(q.valueAt(r, i), q.fieldKind(i)));
            out.append(cells.join(u'|'));
        }
        return out;
    };
    const QStringList kept = studentRows();
    ASSERT_EQ(kept.size(), 3);

    // The tables are refilled by each import, so the csv round exports what the xlsx round brought
    // in.
    for (const QString& suffix : {u"xlsx"_s, u"csv"_s}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString path = QDir(sys.dir.path()).filePath(u"学员.%1"_s.arg(suffix));
        // The roster with graduated students shown, exported as its 导出 writes it.
        harness::ModalScript modal;
        modal.then([&](QDialog* d) {
            // 0010 has graduated and is listed only with this box ticked. Missing from the export,
            // it would be lost when the table is emptied below.
            xyjbxxForm->CheckBox1->setChecked(true);
            xyjbxxForm->CheckBox1MouseUp();
            EXPECT_EQ(kelvraDMForm->ADODS_xyjbxx.rowCount(), 3);
            // An empty string from write() means success; anything else would be printed as the
            // failure.
            EXPECT_EQ(Exporter::write(kelvraDMForm->ADODS_xyjbxx, Exporter::shownFields(xyjbxxForm->DBGrid1), path),
                      QString());
            return d->result();
        });
        mainForm->N9->trigger();
        // Emptied so that no number is refused as a duplicate and whatever is compared afterwards
        // can only have come from the file.
        db.exec(u"delete from [学员基本信息]"_s);
        db.exec(u"delete from [学员拼音]"_s);

        withImport([&] {
            choose(path);
            // Each exported heading must be recognised, and in the field order, without touching
            // the mapping boxes.
            EXPECT_EQ(f->mapping(), StudentImport::fields());
            EXPECT_EQ(results(), QStringList(3, u"可导入"_s));
            sys.messages.answer(QMessageBox::Ok);
            f->BitBtn1->click();
        });
        EXPECT_EQ(studentRows(), kept);
    }
}

TEST_F(ImportScreen, ImportingNeedsTheRightToAddStudents)
{
    // This operator holds a right on 学员基本信息 but not the one for 添加学员, so the refusal is about
    // adding alone.
    sys.addOperator(u"王老师"_s, u"abc"_s, {{u"学员基本信息"_s, true}});
    sys.db().exec(u"update [其它设置] set [启动提醒]=0"_s);
    sys.login(u"王老师"_s, u"abc"_s);
    // Drops whatever the login reported, so the count below covers only the menu action.
    sys.messages.clear();
    mainForm->N28->trigger();
    ASSERT_EQ(sys.messages.count(), 1);
    EXPECT_EQ(sys.messages.lastText(), u"对不起，您无权进行添加学员操作！"_s);

    // With it, from the menu.
    sys.db().exec(u"insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                  "values ('王老师','学员操作','添加学员',1)"_s);
    // The right was added to the table without a new login, so the menu action has to take it into
    // account at the next click.
    harness::ModalScript modal;
    modal.then([&](QDialog* d) {
        EXPECT_EQ(d, f);
        return int(QDialog::Rejected);
    });
    mainForm->N28->trigger();
    EXPECT_EQ(modal.shown(), 1);
}

} // namespace
