/*
 * Gathers birthdays, reminders, renewals and an overdue backup and shows them in one dialog.
 * runAtLogin opens it if the stored setting allows and build() found something; runOnDemand opens
 * it regardless. Both read the settings first, then call build() and showLists(). Closing goes
 * through done(), which closes the lists and stores the checkbox.
 */
#include "screens/reminders/mrtx.h"

#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"
#include "rules/reminders/reminderrules.h"
#include "rules/admin/autobackup.h"
#include "rules/reminders/renewals.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kBirthdayWidths[] = {60, 60, 130, 70, 70};
constexpr int kReminderWidths[] = {60, 60, 0, 70, 100, 100};
constexpr int kRenewalWidths[] = {60, 60, 130, 100, 60, 70, 110};
Dataset& birthdays() { return kelvraDMForm->ADODS_srtx; }
Dataset& due() { return kelvraDMForm->ADODS_tmpsjtx; }
Dataset& renewals() { return kelvraDMForm->ADOQ_xftx; }
} // namespace

TmrtxForm::TmrtxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"mrtxForm"_s);
    setWindowTitle(u"每日提醒"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* strip = new QFrame(panel);
    strip->setObjectName(u"Panel2"_s);
    strip->setFixedWidth(72);
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(u"QFrame#Panel2 { background: #c0c0c0; }"_s);
    Image1 = new QLabel(strip);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(Kit::standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    auto* s = new QVBoxLayout(strip);
    s->addWidget(Image1, 0, Qt::AlignHCenter | Qt::AlignTop);
    s->addStretch();

    PageControl1 = new QTabWidget(panel);
    PageControl1->setObjectName(u"PageControl1"_s);
    DBGrid1 = Kit::grid(PageControl1, "DBGrid1", &birthdays(), kBirthdayWidths, GridVariant::B);
    DBGrid2 = Kit::grid(PageControl1, "DBGrid2", &due(), kReminderWidths, GridVariant::B);
    PageControl1->addTab(DBGrid1, u"学员生日提醒"_s);
    PageControl1->addTab(DBGrid2, u"事件提醒"_s);
    DBGrid3 = Kit::grid(PageControl1, "DBGrid3", &renewals(), kRenewalWidths, GridVariant::B);
    PageControl1->addTab(DBGrid3, u"续费提醒"_s);
    auto* p = new QHBoxLayout(panel);
    p->setContentsMargins(2, 2, 2, 2);
    p->addWidget(strip);
    p->addWidget(PageControl1, 1);

    BackupLabel = new QLabel(this);
    BackupLabel->setObjectName(u"BackupLabel"_s);
    BackupLabel->setStyleSheet(u"color: #c00000;"_s);
    // Hidden until build() finds a backup overdue.
    BackupLabel->hide();
    CheckBox1 = Kit::checkBox(this, "CheckBox1", u"软件每次运行提示"_s);
    BitBtn1 = Kit::button(this, "BitBtn1", u"关闭"_s);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* root = new QVBoxLayout(this);
    root->addWidget(panel, 1);
    root->addWidget(BackupLabel);
    root->addLayout(bottom);
    resize(552, 360);

    Kit::onClick(BitBtn1, this, &QDialog::accept);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(600);
    connect(Timer1, &QTimer::timeout, this, &TmrtxForm::Timer1Timer);
    Timer1->start();
}

// Blinks the icon: 600 ms on, 600 ms off. While the dialog is hidden isVisible() is false, so the
// ticks just mark the icon to be shown. The timer runs from construction on.
void TmrtxForm::Timer1Timer() { Image1->setVisible(!Image1->isVisible()); }

// Fills the lists for today and tells whether there is anything to show. Birthdays and reminders
// are closed before fillDaily and opened after it, so that they read its result.
bool TmrtxForm::build(int days)
{
    birthdays().close();
    due().closeFiltered();
    const ReminderRules::Daily d = ReminderRules::fillDaily(kelvraDMForm->mainADOC, Clock::today(), days);
    birthdays().open();
    due().open();
    const int renewing = Renewals::open(renewals(), Clock::today(), Renewals::limits());
    const auto overdue = AutoBackup::overdue(kelvraDMForm->mainADOC, Clock::today());
    // Set on both outcomes, as the dialog is reused and an earlier warning would otherwise remain.
    BackupLabel->setText(overdue ? AutoBackup::overdueText(*overdue) : QString());
    BackupLabel->setVisible(overdue.has_value());
    // One source is enough: no birthdays, no reminders and 2 renewals gives true, and so does an
    // overdue backup alone.
    return d.birthdays > 0 || d.reminders > 0 || renewing > 0 || overdue;
}

void TmrtxForm::showLists(bool showAtStart)
{
    PageControl1->setCurrentIndex(0);
    // Must be set before the dialog runs, because FormClose writes the checkbox back as the new
    // setting.
    CheckBox1->setChecked(showAtStart);
    Modal::run(this);
}

void TmrtxForm::runAtLogin()
{
    const ReminderRules::Settings s = ReminderRules::settings(kelvraDMForm->mainADOC);
    if (!s.showAtStart)
        return;
    // The box can be ticked without looking, since the setting was found on above.
    if (build(s.birthdayDays)) {
        showLists(true);
        return;
    }
    // Not shown: nothing to store.
    birthdays().close();
    due().close();
    renewals().close();
}

void TmrtxForm::runOnDemand()
{
    const ReminderRules::Settings s = ReminderRules::settings(kelvraDMForm->mainADOC);
    // The result is ignored: an operator who asks for the lists sees them even when they are
    // empty.
    build(s.birthdayDays);
    showLists(s.showAtStart);
}

void TmrtxForm::FormClose()
{
    birthdays().close();
    due().close();
    renewals().close();
    ReminderRules::setShowAtStart(kelvraDMForm->mainADOC, CheckBox1->isChecked());
}

// Overridden because the close button, Escape and the window's own close button all end here, so
// the lists are closed and the setting stored in each case.
void TmrtxForm::done(int r)
{
    FormClose();
    QDialog::done(r);
}
