#include "data/database.h"
#include "widgets/formkit.h"
#include "widgets/moneyedit.h"
#include "support/harness.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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
    struct Way {
        const char* name;
        std::function<void(QPushButton*)> press;
    };
    const Way ways[] = {
        {"click()", [](QPushButton* b) { b->click(); }},
        {"mouse", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"Enter on the focused button", [](QPushButton* b) {
             b->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        messages.clear();
        const int before = f.saved;
        w.press(f.BitBtn1);
        EXPECT_EQ(f.saved, before + 1);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.lastText(), u"database is locked"_s);
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);

        // The form still works.
        w.press(f.BitBtn2);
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
    Kit::onClick(ok, &d, [amount] { amount->value(); });
    amount->setText(u"12.3.4"_s);
    ok->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
}

TEST(FormKit, UnscriptedMessagesAndDialogsFailTheTestAtOnce)
{
    EXPECT_NONFATAL_FAILURE(Messages::warning(u"学员编号不存在！"_s), "outside a MessageRecorder");
    EXPECT_NONFATAL_FAILURE(
        {
            harness::MessageRecorder messages;
            EXPECT_FALSE(Messages::confirm(u"您确定退出本系统吗？"_s));
        },
        "no scripted answer");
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
    QTest::keyClicks(digits, u"12a3-4567"_s);
    EXPECT_EQ(digits->text(), u"123456"_s);

    QDateEdit* date = Kit::dateEdit(&d, "DateTimePicker1");
    date->setDate(QDate(2026, 3, 9));
    EXPECT_EQ(date->text(), u"2026-03-09"_s);

    QLineEdit* pw = Kit::passwordEdit(&d, "Edit2");
    d.show();
    pw->setText(u"0472 "_s);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pw->displayText(), u"*****"_s);
}
