/*
 * Builds the dialog that adds or changes one reminder, checks its input and saves it. prepareAdd
 * or prepareModify has to run before the dialog is shown, because they set IsNew, ReminderNo,
 * OpenMode and ContactPhone, which saving reads. The index of ComboBox1 ties the rest together: it
 * picks the visible panel, the day check and the time box that is read. On saving, control runs
 * from BitBtn1Click through composedTime to dayCanFallDue, and the rules layer gets the reminder
 * only when none of them objects. The list of the screen that opened the dialog is then refreshed.
 */
#include "screens/reminders/zjtx.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/panel.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "rules/reminders/reminderrules.h"
#include "screens/reminders/sjtx.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// In a Qt input mask 9 is a required digit and the character after the semicolon marks blanks.
// Because the digits are required, composedTime can detect a half-typed time with
// hasAcceptableInput.
const QString kTimeMask = u"99:99:99;_"_s;

// Pads with a leading zero to two digits: 5 gives 05, 12 stays 12.
QString two(int n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); }
} // namespace

TzjtxForm::TzjtxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"zjtxForm"_s);
    setWindowTitle(u"增加提醒"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* member = new QGroupBox(u"会员信息"_s, this);
    Label3 = Kit::valueLabel(member, "Label3");
    Label4 = Kit::valueLabel(member, "Label4");
    auto* m = new QHBoxLayout(member);
    m->addWidget(Kit::caption(member, u"学员编号："_s));
    m->addWidget(Label3, 1);
    m->addWidget(Kit::caption(member, u"学员姓名："_s));
    m->addWidget(Label4, 1);

    auto* setting = new QGroupBox(u"提醒设置"_s, this);
    ComboBox1 = Kit::comboBox(setting, "ComboBox1", {u"一次性"_s, u"每天"_s, u"每月"_s, u"每年"_s});
    auto timeBox = [](QWidget* p, const char* name) {
        QLineEdit* e = Kit::lineEdit(p, name);
        e->setInputMask(kTimeMask);
        e->setFixedWidth(70);
        return e;
    };
    auto dayBox = [](QWidget* p, const char* name) {
        QLineEdit* e = Kit::digitsEdit(p, name, 2);
        e->setFixedWidth(30);
        return e;
    };
    auto panel = [setting](const char* name) {
        auto* w = new QWidget(setting);
        w->setObjectName(QString::fromLatin1(name));
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        return w;
    };
    // The cast holds because panel gives each widget it makes a QHBoxLayout; use it on those
    // widgets only.
    auto row = [](QWidget* p) { return static_cast<QHBoxLayout*>(p->layout()); };
    Panel1 = panel("Panel1");
    DateEdit1 = Kit::dateEdit(Panel1, "DateEdit1");
    MaskEdit1 = timeBox(Panel1, "MaskEdit1");
    row(Panel1)->addWidget(DateEdit1);
    row(Panel1)->addWidget(MaskEdit1);
    Panel2 = panel("Panel2");
    MaskEdit2 = timeBox(Panel2, "MaskEdit2");
    row(Panel2)->addWidget(MaskEdit2);
    Panel3 = panel("Panel3");
    Edit1 = dayBox(Panel3, "Edit1");
    MaskEdit3 = timeBox(Panel3, "MaskEdit3");
    row(Panel3)->addWidget(Edit1);
    row(Panel3)->addWidget(Kit::caption(Panel3, u"号"_s));
    row(Panel3)->addWidget(MaskEdit3);
    Panel4 = panel("Panel4");
    Edit2 = dayBox(Panel4, "Edit2");
    Edit3 = dayBox(Panel4, "Edit3");
    MaskEdit4 = timeBox(Panel4, "MaskEdit4");
    row(Panel4)->addWidget(Edit2);
    row(Panel4)->addWidget(Kit::caption(Panel4, u"月"_s));
    row(Panel4)->addWidget(Edit3);
    row(Panel4)->addWidget(Kit::caption(Panel4, u"日"_s));
    row(Panel4)->addWidget(MaskEdit4);
    auto* times = new QHBoxLayout;
    // All four panels share one row. As ComboBox1Change hides all but one, the visible panel moves
    // to the left end and the stretch takes up the rest.
    for (QWidget* p : {Panel1, Panel2, Panel3, Panel4})
        times->addWidget(p);
    times->addStretch();
    Memo1 = Kit::memo(setting, "Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* form = new QFormLayout(setting);
    form->addRow(u"提醒类型："_s, ComboBox1);
    form->addRow(u"提醒时间："_s, times);
    form->addRow(u"提醒内容："_s, Memo1);

    BitBtn1 = Kit::button(this, "BitBtn1", u"保存"_s);
    BitBtn2 = Kit::button(this, "BitBtn2", u"取消"_s);
    auto* root = new QVBoxLayout(this);
    root->addWidget(member);
    root->addWidget(setting, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(376, 277);

    EnterMovesFocus::install({ComboBox1, DateEdit1, MaskEdit1, MaskEdit2, Edit1, MaskEdit3, Edit2, Edit3, MaskEdit4});
    Kit::on(ComboBox1, &QComboBox::currentIndexChanged, this, &TzjtxForm::ComboBox1Change);
    Kit::onClick(BitBtn1, this, &TzjtxForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
    Kit::takesChinese({Memo1});
    // The combo box was filled before its signal was connected, so this first call is needed to
    // hide the three panels that do not belong to the initial type.
    ComboBox1Change();
}

void TzjtxForm::ComboBox1Change()
{
    // The index is used directly as the position in the panel list, so the combo box items and the
    // panels must keep the same order: index 2 is 每月 and shows Panel3.
    const int t = ComboBox1->currentIndex();
    const QList<QWidget*> panels = {Panel1, Panel2, Panel3, Panel4};
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setVisible(i == t);
}

// Fills the boxes of all four panels, hidden ones included, so that switching the type always
// finds a complete date and time. The clock is read once, which keeps the date and the time
// consistent around midnight.
void TzjtxForm::setDefaults(const QString& number, const QString& name, const QString& phone, int openMode)
{
    const QDateTime now = Clock::now();
    const QString time = now.toString(u"hh:mm:ss"_s);
    for (QLineEdit* e : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4})
        e->setText(time);
    Edit1->setText(two(now.date().day()));
    Edit3->setText(two(now.date().day()));
    Edit2->setText(two(now.date().month()));
    DateEdit1->setDate(now.date());
    Label3->setText(number);
    Label4->setText(name);
    ContactPhone = phone;
    OpenMode = openMode;
}

void TzjtxForm::prepareAdd(const QString& number, const QString& name, const QString& phone, int openMode)
{
    setDefaults(number, name, phone, openMode);
    ComboBox1->setCurrentIndex(0);
    // setCurrentIndex emits nothing when the index is already 0, so the panels are updated
    // explicitly.
    ComboBox1Change();
    Memo1->clear();
    IsNew = 1;
    ReminderNo = 0;
    ComboBox1->setFocus();
}

// Starts from the current date and time and then overwrites only the boxes of the reminder's own
// type; the other panels keep the defaults in case the operator changes the type.
void TzjtxForm::prepareModify(const QString& number, const QString& name, const QString& phone, int openMode,
                              qint64 reminderNo, const QString& type, const QString& time, const QString& text)
{
    setDefaults(number, name, phone, openMode);
    // A type the list does not offer is shown as the first one.
    ComboBox1->setCurrentIndex(qMax(0, ComboBox1->findText(type)));
    ComboBox1Change();
    Memo1->setPlainText(text);
    const ReminderRules::TimeParts p = ReminderRules::parts(type, time);
    // The type text is tested here, not the index: a type outside the four matches no branch and
    // keeps the defaults, although the list shows 一次性. A stored date that cannot be read leaves
    // today's date in place.
    if (type == u"一次性"_s) {
        const QDate d = QDate::fromString(p.date, u"yyyy-MM-dd"_s);
        if (d.isValid())
            DateEdit1->setDate(d);
        MaskEdit1->setText(p.time);
    } else if (type == u"每天"_s) {
        MaskEdit2->setText(p.time);
    } else if (type == u"每月"_s) {
        Edit1->setText(p.day);
        MaskEdit3->setText(p.time);
    } else if (type == u"每年"_s) {
        Edit2->setText(p.month);
        Edit3->setText(p.day);
        MaskEdit4->setText(p.time);
    }
    IsNew = 0;
    ReminderNo = reminderNo;
}

// Only 每月 (index 2) and 每年 (index 3) have a typed day to check; the other types pass as
// DayFault::None.
bool TzjtxForm::dayCanFallDue()
{
    using ReminderRules::DayFault;
    DayFault fault = DayFault::None;
    if (ComboBox1->currentIndex() == 2)
        fault = ReminderRules::monthlyDayFault(Edit1->text());
    else if (ComboBox1->currentIndex() == 3)
        fault = ReminderRules::yearlyDayFault(Edit2->text(), Edit3->text());
    // A reminder on a day that never comes would never be shown.
    switch (fault) {
    case DayFault::None: return true;
    case DayFault::NoSuchDay:
        Messages::error(u"提醒日期不正确，请输入01到31之间的日期！"_s);
        (ComboBox1->currentIndex() == 2 ? Edit1 : Edit3)->setFocus();
        return false;
    case DayFault::NoSuchMonth:
        Messages::error(u"提醒日期不正确，请输入01到12之间的月份！"_s);
        Edit2->setFocus();
        return false;
    case DayFault::NotInMonth:
        // The numbers are padded again for the message: boxes holding 2 and 30 read 02月没有30日.
        Messages::error(u"提醒日期不正确，%1月没有%2日！"_s.arg(two(Edit2->text().toInt()), two(Edit3->text().toInt())));
        Edit3->setFocus();
        return false;
    }
    return false;
}

QString TzjtxForm::composedTime()
{
    // The day is checked before the time, so one attempt to save shows one message at most.
    if (!dayCanFallDue())
        return {};
    QLineEdit* time = nullptr;
    switch (ComboBox1->currentIndex()) {
    case 0: time = MaskEdit1; break;
    case 1: time = MaskEdit2; break;
    case 2: time = MaskEdit3; break;
    default: time = MaskEdit4; break;
    }
    // A reminder with a half-typed time could never be read back by position.
    if (!time->hasAcceptableInput()) {
        Messages::error(u"提醒时间不完整，请按“时:分:秒”输入完整的时间！"_s);
        time->setFocus();
        return {};
    }
    // By now the day boxes have passed their check and the time box is complete, so toInt works on
    // usable digits. 每天 needs no date part and returns the bare time.
    switch (ComboBox1->currentIndex()) {
    case 0: return ReminderRules::onceTime(DateEdit1->date(), time->text());
    case 1: return time->text();
    case 2: return ReminderRules::monthlyTime(Edit1->text().toInt(), time->text());
    default: return ReminderRules::yearlyTime(Edit2->text().toInt(), Edit3->text().toInt(), time->text());
    }
}

void TzjtxForm::BitBtn1Click()
{
    const QString text = Memo1->toPlainText().trimmed();
    if (text.isEmpty()) {
        Messages::error(u"提醒内容不能为空！"_s);
        Memo1->setFocus();
        return;
    }
    const QString time = composedTime();
    if (time.isEmpty())
        return;
    const QString number = Label3->text();
    // A new reminder is passed with number 0, a changed one with the number prepareModify stored.
    ReminderRules::save(kelvraDMForm->mainADOC, {IsNew == 1 ? 0 : ReminderNo, number, Label4->text(), ContactPhone,
                                                 ComboBox1->currentText(), time, text});
    // Refreshing comes after saving so that the opener's list includes the new state. Any other
    // OpenMode refreshes nothing.
    if (OpenMode == 1)
        sjtxForm->showReminders(number);
    else if (OpenMode == 2)
        studentPanel()->refreshReminders(number);
    accept();
}
