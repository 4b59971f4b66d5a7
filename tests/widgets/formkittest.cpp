/*
 * Checks the widgets that Kit builds and how they behave under clicks and keys. A handler
 * connected through Kit::onClick may throw; the error must arrive as one recorded message while
 * the dialog stays usable. Tests that depend on focus first call harness::showActive(), since a
 * widget gets the keyboard focus only in an active window. MessageRecorder collects messages and
 * hands out scripted answers, and a message or modal dialog that no script expects is itself a
 * test failure. Other tests cover names, shared icons, the caption grid and the date box's reading
 * of typed text.
 */
#include "data/database.h"
#include "core/values.h"
#include "widgets/entermoves.h"
#include "widgets/formkit.h"
#include "widgets/moneyedit.h"
#include "support/harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A form with one handler that fails in the engine and one that works.
class Form : public QDialog {
public:
    Form()
    {
        BitBtn1 = Kit::button(this, "BitBtn1", u"保存"_s);
        BitBtn2 = Kit::button(this, "BitBtn2", u"刷新"_s);
        Kit::onClick(BitBtn1, this, &Form::BitBtn1Click);
        Kit::onClick(BitBtn2, this, &Form::BitBtn2Click);
    }
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    int saved = 0;
    int refreshed = 0;

    // Counts before it throws, so saved shows that the handler ran although it never returns
    // normally.
    void BitBtn1Click()
    {
        ++saved;
        throw DbError(u"database is locked"_s, 5);
    }
    void BitBtn2Click() { ++refreshed; }
};

} // namespace

TEST(FormKit, EngineErrorInAHandlerIsOneMessageAndTheProgramGoesOn)
{
    harness::MessageRecorder messages;
    Form f;
    ASSERT_TRUE(harness::showActive(&f));
    // Three routes to the same handler: a direct call, a mouse event, and a key sent to whichever
    // widget holds the focus. The exception has to be caught on each of them, because Qt does not
    // support exceptions passing through its event handling.
    struct Way {
        const char* name;
        std::function<void(QPushButton*)> press;
    };
    const Way ways[] = {
        {"click()", [](QPushButton* b) { b->click(); }},
        {"mouse", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"Enter on the focused button",
         [](QPushButton* b) {
             b->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        messages.clear();
        // saved keeps rising across the loop, so each press is compared with the count just before
        // it.
        const int before = f.saved;
        w.press(f.BitBtn1);
        EXPECT_EQ(f.saved, before + 1);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.lastText(), u"database is locked"_s);
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);

        // The form still works.
        w.press(f.BitBtn2);
        // Still 1: the working handler added no message, and the earlier error was not shown
        // again.
        EXPECT_EQ(messages.count(), 1);
    }
    EXPECT_EQ(f.refreshed, 3);
}

TEST(FormKit, ConversionErrorIsShownLikeAnEngineError)
{
    harness::MessageRecorder messages;
    QDialog d;
    MoneyEdit* amount = Kit::moneyEdit(&d, "Edit1");
    QPushButton* ok = Kit::button(&d, "BitBtn1", u"确定"_s);
    // The handler only asks for the value and catches nothing itself; 12.3.4 has two decimal
    // points and is no amount.
    Kit::onClick(ok, &d, [amount] { amount->value(); });
    amount->setText(u"12.3.4"_s);
    ok->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
}

TEST(FormKit, UnscriptedMessagesAndDialogsFailTheTestAtOnce)
{
    // EXPECT_NONFATAL_FAILURE passes only when its statement raises exactly one non-fatal failure
    // holding the given text, so these checks succeed by making the harness complain.
    EXPECT_NONFATAL_FAILURE(Messages::warning(u"学员编号不存在！"_s), "outside a MessageRecorder");
    // With no answer queued, confirm() must report the failure and return false. If it returned
    // true, the inner check would add a second failure and break the exactly-one rule.
    EXPECT_NONFATAL_FAILURE(
        {
            harness::MessageRecorder messages;
            EXPECT_FALSE(Messages::confirm(u"您确定退出本系统吗？"_s));
        },
        "no scripted answer");
    // The unused answer is reported when the recorder is destroyed, so its block must stay inside
    // the macro for the failure to be captured.
    EXPECT_NONFATAL_FAILURE(
        {
            harness::MessageRecorder messages;
            messages.answer(QMessageBox::Ok);
        },
        "never asked for");
    QDialog d;
    d.setWindowTitle(u"更改密码"_s);
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Modal::run(&d), QDialog::Rejected), "dialog outside a ModalScript");
    EXPECT_NONFATAL_FAILURE(Modal::showAndWait(&d), "dialog outside a ModalScript");

    // A scripted answer is used once, in order.
    harness::MessageRecorder messages;
    // Cancel makes the first confirm() false and Ok makes the second true, so answers handed out
    // in the wrong order would fail both checks.
    messages.answer(QMessageBox::Cancel);
    messages.answer(QMessageBox::Ok);
    EXPECT_FALSE(Messages::confirm(u"一"_s));
    EXPECT_TRUE(Messages::confirm(u"二"_s));
}

TEST(FormKit, ControlsAreNamedAndBehaveAlike)
{
    QDialog d;
    QPushButton* b = Kit::button(&d, "BitBtn1", u"确定"_s);
    EXPECT_EQ(b->objectName(), u"BitBtn1"_s);
    EXPECT_FALSE(b->autoDefault());
    EXPECT_FALSE(b->isDefault());

    QLineEdit* digits = Kit::digitsEdit(&d, "Edit1", 6);
    EXPECT_EQ(digits->maxLength(), 6);
    // The letter and the dash are refused, which leaves 1234567, and the limit of six then drops
    // the 7.
    QTest::keyClicks(digits, u"12a3-4567"_s);
    EXPECT_EQ(digits->text(), u"123456"_s);

    QDateEdit* date = Kit::dateEdit(&d, "DateTimePicker1");
    date->setDate(QDate(2026, 3, 9));
    EXPECT_EQ(date->text(), u"2026-03-09"_s);

    QLineEdit* pw = Kit::passwordEdit(&d, "Edit2");
    d.show();
    // The text is five characters long with its trailing space, and five marks must show: the
    // space counts and is not trimmed.
    pw->setText(u"0472 "_s);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pw->displayText(), u"*****"_s);
}

TEST(FormKit, TheFootRowKeepsSaveAndExitAtTheRightAndEnterInABoxPressesNeither)
{
    QDialog d;
    QLineEdit* box = Kit::lineEdit(&d, "Edit1");
    QCheckBox* keep = Kit::checkBox(&d, "CheckBox1", u"保存后继续"_s);
    QPushButton* save = nullptr;
    QPushButton* exit = nullptr;
    // This call fills in both pointers through references, so it has to come before buttonRow()
    // and onClick() use them.
    Kit::saveExitButtons(&d, save, exit);
    auto* root = new QVBoxLayout(&d);
    root->addWidget(box);
    // The first list ends up at the right edge and the second at the left, as the geometry checks
    // below require.
    root->addLayout(Kit::buttonRow({save, exit}, {keep}));
    d.resize(400, 120);
    int saved = 0;
    Kit::onClick(save, &d, [&saved] { ++saved; });
    ASSERT_TRUE(harness::showActive(&d));

    struct Expected {
        QPushButton* button;
        const char* name;
        const char16_t* text;
    };
    for (const Expected& e : {Expected{save, "BitBtn1", u"保存"}, Expected{exit, "BitBtn2", u"退出"}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.button->objectName(), QString::fromLatin1(e.name));
        EXPECT_EQ(e.button->text(), QString::fromUtf16(e.text));
        EXPECT_FALSE(e.button->autoDefault());
        EXPECT_EQ(e.button->parentWidget(), &d);
    }
    // The left-hand control at the left, 保存 then 退出 against the right edge.
    EXPECT_LT(keep->geometry().right(), save->geometry().left());
    EXPECT_LT(save->geometry().right(), exit->geometry().left());
    // In a dialog 400 wide, the right edge of 退出 must lie beyond 380, which leaves room for the
    // layout's margin.
    EXPECT_GT(exit->geometry().right(), d.width() - 20);

    // QDialog answers Enter in a line edit by pressing its default button, and an auto-default
    // button can become that one. With autoDefault off on both, the key presses nothing: saved
    // stays 0 and the dialog stays open.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(d.isVisible());
}

TEST(FormKit, FlatAndRadioButtonsAreNamedWithTheirText)
{
    QDialog d;
    QToolButton* flat = Kit::flatButton(&d, "SpeedButton1", u"增加"_s, QStyle::SP_FileDialogNewFolder);
    EXPECT_EQ(flat->objectName(), u"SpeedButton1"_s);
    EXPECT_EQ(flat->text(), u"增加"_s);
    EXPECT_EQ(flat->toolTip(), u"增加"_s);
    EXPECT_EQ(flat->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(flat->autoRaise());
    EXPECT_FALSE(flat->icon().isNull());

    QRadioButton* radio = Kit::radioButton(&d, "RadioButton1", u"柱状图"_s);
    EXPECT_EQ(radio->objectName(), u"RadioButton1"_s);
    EXPECT_EQ(radio->text(), u"柱状图"_s);
}

// A standard picture is made once for the run: every button that shows it
// holds the one icon, which is the style's picture.
TEST(FormKit, AStandardPictureIsMadeOnceAndSharedByItsButtons)
{
    QDialog d;
    for (QStyle::StandardPixmap which :
         {QStyle::SP_DialogSaveButton, QStyle::SP_TrashIcon, QStyle::SP_FileDialogContentsView}) {
        SCOPED_TRACE(int(which));
        // Equal cache keys mean that two QIcon objects share one content, so the key checks prove
        // sharing and not just a similar look. The pictures themselves are compared as QImage, by
        // their pixels.
        const QIcon icon = Kit::standardIcon(which);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(Kit::standardIcon(which).cacheKey(), icon.cacheKey());
        EXPECT_EQ(Kit::flatButton(&d, "SpeedButton1", u"保存"_s, which)->icon().cacheKey(), icon.cacheKey());
        EXPECT_EQ(icon.pixmap(16).toImage(), QApplication::style()->standardIcon(which).pixmap(16).toImage());
    }
    EXPECT_NE(Kit::standardIcon(QStyle::SP_DialogSaveButton).pixmap(16).toImage(),
              Kit::standardIcon(QStyle::SP_TrashIcon).pixmap(16).toImage());
    EXPECT_EQ(Kit::findButton(&d, "SpeedButton9", u"查找"_s)->icon().cacheKey(),
              Kit::standardIcon(QStyle::SP_FileDialogContentsView).cacheKey());

    // A copy given a picture of its own for one mode (a tree's open folder
    // while selected) keeps the standard one for the others, and the shared
    // icon stays as it was.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // QIcon is implicitly shared: the copy detaches when addPixmap() changes it, so the red
    // picture reaches only folder.
    QIcon folder = Kit::standardIcon(QStyle::SP_DirClosedIcon);
    folder.addPixmap(red, QIcon::Selected);
    EXPECT_EQ(folder.pixmap(16, QIcon::Selected).toImage(), red.toImage());
    const QImage closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16).toImage();
    EXPECT_EQ(folder.pixmap(16).toImage(), closed);
    EXPECT_EQ(Kit::standardIcon(QStyle::SP_DirClosedIcon).pixmap(16, QIcon::Selected).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16, QIcon::Selected).toImage());

    // A name the desktop theme does not have: the standard picture, also made once.
    const QIcon themed = Kit::themedIcon("kelv-no-such-picture", QStyle::SP_DialogSaveButton);
    EXPECT_EQ(Kit::themedIcon("kelv-no-such-picture", QStyle::SP_DialogSaveButton).cacheKey(), themed.cacheKey());
    EXPECT_EQ(themed.pixmap(16).toImage(), Kit::standardIcon(QStyle::SP_DialogSaveButton).pixmap(16).toImage());
    // The same missing name with another fallback must give another picture, so an icon may not be
    // remembered by its name alone.
    EXPECT_NE(Kit::themedIcon("kelv-no-such-picture", QStyle::SP_TrashIcon).pixmap(16).toImage(),
              themed.pixmap(16).toImage());
}

TEST(FormKit, CaptionGridFlowsPairsAndMovesAPairThatDoesNotFitToTheNextLine)
{
    QWidget w;
    QLabel* number = Kit::valueLabel(&w, "Label1");
    QLabel* name = Kit::valueLabel(&w, "Label2");
    QLabel* sex = Kit::valueLabel(&w, "Label3");
    QLabel* address = Kit::valueLabel(&w, "Label4");
    QLabel* phone = Kit::valueLabel(&w, "Label5");
    // Three pairs fill a line, each with a caption column and a value column, so values sit at
    // columns 1, 3 and 5. The address asks for two pairs' room: its value covers 2 * 2 - 1 = 3
    // columns, 1 to 3, and the phone's value follows at column 5.
    QGridLayout* g = Kit::captionGrid(&w,
                                      {{u"学员编号："_s, number},
                                       {u"学员姓名："_s, name},
                                       {u"学员性别："_s, sex},
                                       {u"联系地址："_s, address, 2, Qt::AlignRight | Qt::AlignTop},
                                       {u"联系电话："_s, phone}},
                                      3);
    struct Cell {
        QWidget* value;
        const char16_t* caption;
        int row, column, columnSpan;
    };
    const Cell cells[] = {
        {number, u"学员编号：", 0, 1, 1},  {name, u"学员姓名：", 0, 3, 1}, {sex, u"学员性别：", 0, 5, 1},
        {address, u"联系地址：", 1, 1, 3}, // two pairs' room, from the start of the line
        {phone, u"联系电话：", 1, 5, 1},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(QString::fromUtf16(c.caption).toStdString());
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        // getItemPosition() leaves the variables alone when the widget is not in the grid; the
        // starting values match no expected cell, so that case fails too.
        g->getItemPosition(g->indexOf(c.value), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(columnSpan, c.columnSpan);
        QLayoutItem* left = g->itemAtPosition(c.row, c.column - 1);
        ASSERT_NE(left, nullptr);
        auto* caption = qobject_cast<QLabel*>(left->widget());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf16(c.caption));
        EXPECT_TRUE(left->alignment() & Qt::AlignRight);
    }
    // The alignment given with the address pair applies to its caption, which keeps it level with
    // the top of the value.
    EXPECT_TRUE(g->itemAtPosition(1, 0)->alignment() & Qt::AlignTop);
    // Odd columns hold the values and share the spare width; even ones hold captions and have no
    // stretch.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(g->columnStretch(c), c % 2) << "column " << c;
    // Deleting a layout frees its items but not the widgets placed in it.
    delete g;
}

// A date box takes the date typed, whole, in each form an operator types
// one, and leaves by Tab or Enter to the next box; other text is refused
// with a message, the box keeping its date and the focus.
TEST(FormKit, ADateBoxHoldsTheDateTypedAndEnterMovesOn)
{
    QDialog d;
    QDateEdit* date = Kit::dateEdit(&d, "DateEdit1");
    QLineEdit* next = Kit::lineEdit(&d, "Edit1");
    Kit::layOutEntries(&d, {{u"入学时间："_s, date}, {u"备注："_s, next}}, {});
    EnterMovesFocus::install({date, next});
    ASSERT_TRUE(harness::showActive(&d));
    const QDate held(2026, 3, 10);
    struct Case {
        const char* typed;
        QDate date; // invalid: refused
    };
    // clang-format off
    const Case cases[] = {
        {"2026-09-01", QDate(2026, 9, 1)},
        {"2026-9-1", QDate(2026, 9, 1)},
        {"2026/9/1", QDate(2026, 9, 1)},
        {"2026.9.1", QDate(2026, 9, 1)},
        {"20260901", QDate(2026, 9, 1)},
        {"2026-12-31", QDate(2026, 12, 31)},
        {"2026-02-30", {}},
        {"2026-9", {}},
        {"abc", {}},
        {" ", {}}, // emptied: this date is not optional
    };
    // clang-format on
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (leave == Qt::Key_Tab ? " Tab" : " Enter"));
            harness::MessageRecorder messages;
            // Each round starts from the same held date, so a refused text can be seen to leave it
            // unchanged.
            date->setDate(held);
            // After a refused text the box still has the focus and this call changes nothing; the
            // next typed date must replace the old text all the same.
            date->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(date, QString::fromLatin1(c.typed));
            QTest::keyClick(date, leave);
            if (c.date.isValid()) {
                EXPECT_EQ(date->date(), c.date);
                // Whatever form was typed, the box shows one form afterwards: 2026/9/1 and
                // 20260901 both become 2026-09-01.
                EXPECT_EQ(date->text(), Values::dateText(c.date));
                EXPECT_EQ(QApplication::focusWidget(), next);
                EXPECT_EQ(messages.count(), 0);
            } else {
                EXPECT_EQ(date->date(), held);
                EXPECT_EQ(date->text(), u"2026-03-10"_s);
                EXPECT_EQ(QApplication::focusWidget(), date);
                // One message only: sending the focus back to the box must not bring the refusal
                // up a second time.
                ASSERT_EQ(messages.count(), 1);
                EXPECT_EQ(messages.last().text, u"日期格式不对，请按 yyyy-mm-dd 输入，例如 2026-09-01。"_s);
                EXPECT_EQ(messages.last().icon, MsgIcon::Error);
            }
        }
    }

    // An optional date (shown blank at its minimum) is emptied from the
    // keyboard; a typed one replaces the blank.
    date->setMinimumDate(QDate(1900, 1, 1));
    // QDateEdit shows this text in place of the date while the date equals its minimum. An emptied
    // box now means 1900-01-01 shown blank, where the loop above saw it refused.
    date->setSpecialValueText(u" "_s);
    harness::MessageRecorder messages;
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), date->minimumDate());
    EXPECT_EQ(QApplication::focusWidget(), next);
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(date, u"2026/9/1"_s);
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->date(), QDate(2026, 9, 1));
    // One recorder spans both the emptying and the retyping, so neither may raise a message.
    EXPECT_EQ(messages.count(), 0);
}
