#include "widgets/moneyedit.h"
#include "support/harness.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct Box {
    MoneyEdit edit;
    Box() { edit.setFocus(); }
    void typed(const QString& keys)
    {
        edit.clear();
        // One key press per character, with its text (keyClicks is Latin-1 only).
        for (QChar ch : keys) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&edit, &press);
        }
    }
};
} // namespace

TEST(MoneyEdit, TakesOnlyMoneyAsTyped)
{
    harness::MessageRecorder messages;
    Box box;
    struct Case {
        QString keys, shown;
        qint64 cents;
    };
    const Case cases[] = {
        {u"1500"_s, u"1500"_s, 150000},
        {u"37.5"_s, u"37.5"_s, 3750},
        {u"-100"_s, u"-100"_s, -10000},
        {u"12.345"_s, u"12.34"_s, 1234},
        {u"1a2b"_s, u"12"_s, 1200},
        {u"1-2"_s, u"12"_s, 1200},
        {u"1.2.3"_s, u"1.23"_s, 123},
        {u"-"_s, u"-"_s, 0},
        {u"."_s, u"."_s, 0},
        {u"-.5"_s, u"-.5"_s, -50},
        {u""_s, u""_s, 0},
        {u"1,000"_s, u"1000"_s, 100000},
        {u"０１"_s, u""_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        box.typed(c.keys);
        EXPECT_EQ(box.edit.text(), c.shown);
        EXPECT_TRUE(box.edit.isValid());
        EXPECT_EQ(box.edit.value().cents(), c.cents);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST(MoneyEdit, ShowsTwoDecimalsAndZeroAsEmpty)
{
    Box box;
    box.edit.setValue(Money::fromCents(3750));
    EXPECT_EQ(box.edit.text(), u"37.50"_s);
    box.edit.setValue(Money::fromYuan(-100));
    EXPECT_EQ(box.edit.text(), u"-100.00"_s);
    box.edit.setValue(Money());
    EXPECT_EQ(box.edit.text(), QString());

    // Leaving the box writes what was typed in the two-decimal form.
    QWidget other;
    for (const auto& [keys, shown] :
         {std::pair{u"1500"_s, u"1500.00"_s}, {u"0"_s, u""_s}, {u"-.5"_s, u"-0.50"_s}, {u"-"_s, u""_s}}) {
        box.typed(keys);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&box.edit, &out);
        EXPECT_EQ(box.edit.text(), shown) << keys.toStdString();
    }
}

TEST(MoneyEdit, RefusesAmountsBeyondTheRangeWithAMessage)
{
    harness::MessageRecorder messages;
    Box box;
    box.typed(u"999999999.99"_s);
    EXPECT_EQ(box.edit.value(), MoneyEdit::kMax);
    EXPECT_EQ(messages.count(), 0);

    // The tenth whole digit is refused and says why.
    box.typed(u"1234567890"_s);
    EXPECT_EQ(box.edit.text(), u"123456789"_s);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.lastText(), MoneyEdit::rangeMessage());
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // Leading zeros are not counted.
    box.typed(u"0000000000001"_s);
    EXPECT_EQ(box.edit.value().cents(), 100);
    EXPECT_EQ(messages.count(), 1);

    // Pasted text is checked the same way: too large says so, not money is
    // refused quietly.
    box.typed(u"5"_s);
    QApplication::clipboard()->setText(u"12345678901"_s);
    box.edit.paste();
    EXPECT_EQ(box.edit.text(), u"5"_s);
    EXPECT_EQ(messages.count(), 2);
    QApplication::clipboard()->setText(u"1e5"_s);
    box.edit.paste();
    EXPECT_EQ(box.edit.text(), u"5"_s);
    EXPECT_EQ(messages.count(), 2);

    // Computed amounts beyond the range are refused, the box unchanged.
    EXPECT_THROW(box.edit.setValue(MoneyEdit::kMax + Money::fromCents(1)), MoneyError);
    EXPECT_THROW(box.edit.setValue(-MoneyEdit::kMax - Money::fromCents(1)), MoneyError);
    EXPECT_EQ(box.edit.text(), u"5"_s);
    box.edit.setValue(-MoneyEdit::kMax);
    EXPECT_EQ(box.edit.text(), u"-999999999.99"_s);

    // Text set around the validator is not taken as an amount.
    box.edit.setText(u"99999999999"_s);
    EXPECT_FALSE(box.edit.isValid());
    EXPECT_THROW(box.edit.value(), MoneyError);
    box.edit.setText(u"abc"_s);
    EXPECT_THROW(box.edit.value(), MoneyError);
}
