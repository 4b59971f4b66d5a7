/*
 * Lists the payments and the arrears of a period on two tabs, and starts payments, refunds,
 * receipt reprints, printing and export from there. prepare(), which must run before each showing,
 * and the query button both choose a period and pass it to showPeriod(). That refills the two
 * shared datasets and, once it succeeds, remembers the period and the typed text. Printing takes
 * its period from this memory, while the reprint works on the current payment row. Closing the
 * dialog closes both datasets.
 */
#include "screens/fees/xyjf.h"

#include "app/forms.h"
#include "app/permission.h"
#include "data/kelvradm.h"
#include "rules/fees/receipts.h"
#include "screens/fees/sfreport.h"
#include "screens/fees/xyjfhzreport.h"
#include "screens/fees/xyjfs.h"
#include "screens/fees/xypljf.h"
#include "screens/fees/xytf.h"
#include "screens/fees/xyqfhzreport.h"
#include "core/clock.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kRecordWidths[] = {70, 70, 120, 70, 70, 70, 70, 70, 120};
constexpr int kArrearsWidths[] = {70, 70, 90, 90, 70, 70, 70, 70};

// The toolbar's flat 80 x 60 buttons, picture above caption.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    QToolButton* b = Kit::toolButton(parent, name, text, Kit::standardIcon(icon), Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(80, 60);
    return b;
}

// The text of a date box as a date; invalid when it holds anything else.
QDate boxDate(const QDateEdit* box) { return QDate::fromString(box->text().trimmed(), QStringLiteral("yyyy-MM-dd")); }
} // namespace

TxyjfForm::TxyjfForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyjfForm"));
    setWindowTitle(QStringLiteral("学员交费管理"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(772, 506);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    SpeedButton1 = toolButton(this, "SpeedButton1", QStringLiteral("学员交费"), QStyle::SP_DialogSaveButton);
    SpeedButton2 = toolButton(this, "SpeedButton2", QStringLiteral("学员退费"), QStyle::SP_DialogDiscardButton);
    SpeedButton3 = toolButton(this, "SpeedButton3", QStringLiteral("批量交费"), QStyle::SP_FileDialogListView);
    SpeedButton7 = toolButton(this, "SpeedButton7", QStringLiteral("补打收据"), QStyle::SP_FileDialogContentsView);
    SpeedButton4 = toolButton(this, "SpeedButton4", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    SpeedButton6 = toolButton(this, "SpeedButton6", QStringLiteral("导出"), QStyle::SP_DialogOpenButton);
    SpeedButton5 = toolButton(this, "SpeedButton5", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // The order on screen differs from the numbering: the reprint button follows batch payment,
    // and export stands before exit.
    for (QToolButton* b :
         {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton7, SpeedButton4, SpeedButton6, SpeedButton5})
        tools->addWidget(b);
    tools->addStretch();

    RadioButton1 = Kit::radioButton(this, "RadioButton1", QStringLiteral("当天记录"));
    RadioButton2 = Kit::radioButton(this, "RadioButton2", QStringLiteral("当月记录"));
    RadioButton3 = Kit::radioButton(this, "RadioButton3", QStringLiteral("自定义查询"));
    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit1->setMaximumWidth(140);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    auto* bar = new QHBoxLayout;
    // The casts give the braced list a single element type; radio buttons and a date box together
    // would leave it undeducible.
    for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                       static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(DateEdit1)})
        bar->addWidget(w);
    bar->addWidget(Kit::caption(this, QStringLiteral("至")));
    bar->addWidget(DateEdit2);
    bar->addSpacing(8);
    bar->addWidget(Kit::caption(this, QStringLiteral("学员编号或姓名：")));
    bar->addWidget(Edit1);
    bar->addWidget(BitBtn1);
    bar->addStretch();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGrid1 = Kit::grid(PageControl1, "DBGrid1", &kelvraDMForm->ADOQ_xyjfjl, kRecordWidths, GridVariant::B);
    DBGrid2 = Kit::grid(PageControl1, "DBGrid2", &kelvraDMForm->ADODS_xyqfjl, kArrearsWidths, GridVariant::B);
    PageControl1->addTab(DBGrid1, QStringLiteral("学员交费记录"));
    PageControl1->addTab(DBGrid2, QStringLiteral("学员欠费记录"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(tools);
    root->addLayout(bar);
    root->addWidget(PageControl1, 1);

    Kit::takesChinese({Edit1});

    // The payment records are a large table: only the period's rows, and of
    // those only the matching numbers, are read.
    kelvraDMForm->ADOQ_xyjfjl.setFilterInEngine(true);
    kelvraDMForm->ADODS_xyqfjl.setFilterInEngine(true);

    Kit::onClick(SpeedButton1, this, &TxyjfForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxyjfForm::SpeedButton2Click);
    Kit::onClick(SpeedButton3, this, &TxyjfForm::SpeedButton3Click);
    Kit::onClick(SpeedButton7, this, &TxyjfForm::SpeedButton7Click);
    Kit::onClick(SpeedButton4, this, &TxyjfForm::SpeedButton4Click);
    Kit::onClick(SpeedButton6, this, &TxyjfForm::SpeedButton6Click);
    Kit::onClick(SpeedButton5, this, &TxyjfForm::SpeedButton5Click);
    Kit::onClick(RadioButton1, this, &TxyjfForm::RadioButton1Click);
    Kit::onClick(RadioButton2, this, &TxyjfForm::RadioButton2Click);
    Kit::onClick(RadioButton3, this, &TxyjfForm::RadioButton3Click);
    Kit::onClick(BitBtn1, this, &TxyjfForm::BitBtn1Click);
    Kit::on(this, &QDialog::finished, this, &TxyjfForm::FormClose);
}

void TxyjfForm::prepare()
{
    // Checking a button in code does not emit clicked, so RadioButton1Click() is not relied on and
    // the date boxes are disabled in the loop below.
    RadioButton1->setChecked(true);
    const QDate today = Clock::today();
    for (QDateEdit* d : {DateEdit1, DateEdit2}) {
        d->setDate(today);
        d->setEnabled(false);
    }
    Edit1->clear();
    // Forgets the period of an earlier showing. If the first load fails, the error then goes
    // straight to the caller instead of bringing that old period back.
    m_shown = false;
    showPeriod(Arrears::day(today), QString());
    PageControl1->setCurrentIndex(0);
}

void TxyjfForm::showPeriod(const Arrears::Period& period, const QString& typed)
{
    // Both lists are read inside the rebuild's transaction: a failure
    // anywhere leaves the arrears table as it was, and the lists show the
    // period shown before.
    try {
        kelvraDMForm->mainADOC.transaction([&] {
            Dataset& records = kelvraDMForm->ADOQ_xyjfjl;
            records.close();
            records.setFilter(Arrears::recordsFilter(typed));
            // Without a filter text the filter is switched off and the period's rows are shown
            // unfiltered; the arrears list below keeps its filter on whatever was typed.
            records.setFiltered(!records.filterText().isEmpty());
            records.reopen(period.params());

            // Has to precede the opening of the arrears dataset, which would otherwise read the
            // rows worked out for the previous period.
            Arrears::rebuild(period);
            Dataset& arrears = kelvraDMForm->ADODS_xyqfjl;
            arrears.close();
            arrears.setFilter(Arrears::arrearsFilter(typed));
            arrears.setFiltered(true);
            arrears.open();
        });
    } catch (...) {
        // Loads the last good period again: with 1 to 5 March shown and a failed query for the
        // whole month, the lists return to 1 to 5 March. In that inner call the period and text
        // equal the remembered ones, so a second failure is not retried and the recursion ends
        // after one step. Its exception then takes the place of the first. A failed refresh of the
        // period already shown is not retried either.
        if (m_shown && (period.from != m_period.from || period.to != m_period.to || typed != m_typed))
            showPeriod(m_period, m_typed);
        throw;
    }
    // Set only after the transaction has gone through, so these members describe what the lists
    // hold. In the fallback call the arguments refer to these same members, and the assignments
    // change nothing.
    m_period = period;
    m_typed = typed;
    m_shown = true;
}

// Choosing a radio button only enables or disables the date boxes; the lists change when this
// handler runs. The typed number or name is applied along with the period.
void TxyjfForm::BitBtn1Click()
{
    const QDate today = Clock::today();
    Arrears::Period period;
    if (RadioButton1->isChecked()) {
        period = Arrears::day(today);
    } else if (RadioButton2->isChecked()) {
        period = Arrears::monthToDate(today);
    } else {
        // The dates come from the boxes' text, so text that is no real date, such as 2026-02-30,
        // is invalid and is refused below.
        const QDate first = boxDate(DateEdit1);
        const QDate last = boxDate(DateEdit2);
        // Picks the first box in reading order that fails, or null when both dates are valid. With
        // both wrong, the focus goes to the start date and the end date is reported on the next
        // try.
        QDateEdit* bad = !first.isValid() ? DateEdit1 : !last.isValid() ? DateEdit2 : nullptr;
        if (bad) {
            Messages::error(QStringLiteral("查询日期不正确，请按yyyy-mm-dd输入日期！"));
            bad->setFocus();
            return;
        }
        period = Arrears::between(first, last);
    }
    showPeriod(period, Edit1->text());
}

void TxyjfForm::RadioButton1Click()
{
    DateEdit1->setEnabled(false);
    DateEdit2->setEnabled(false);
}

// The day and the month are both counted from today, so the date boxes are off for either choice.
void TxyjfForm::RadioButton2Click() { RadioButton1Click(); }

void TxyjfForm::RadioButton3Click()
{
    DateEdit1->setEnabled(true);
    DateEdit2->setEnabled(true);
}

void TxyjfForm::SpeedButton1Click()
{
    // Reached also through the statistics right: the dialog asks for the
    // right to take money itself.
    if (xyjfsForm->prepareFromRecords())
        Modal::run(xyjfsForm);
}

// The refund dialog asks for the right to pay money back itself.
void TxyjfForm::SpeedButton2Click() { xytfForm->openFromRecords(); }

void TxyjfForm::SpeedButton3Click()
{
    // The right is asked for here, before the chooser is prepared; the payment and refund dialogs
    // opened above ask for theirs themselves.
    if (!PermissionGate(QStringLiteral("学员交费")))
        return;
    xypljfForm->prepare();
    Modal::run(xypljfForm);
}

void TxyjfForm::SpeedButton7Click()
{
    // The row is read from the payments dataset whichever tab is in front, so a reprint from the
    // arrears tab uses the current payment row.
    const Dataset& rows = kelvraDMForm->ADOQ_xyjfjl;
    if (!rows.isOpen() || rows.isEmpty())
        return;
    // The receipt is looked up by the row's student number, payment time and received amount taken
    // together. The result is empty when no receipt is found, and the user is told so.
    const std::optional<Receipts::Receipt> receipt = Receipts::forPayment(rows.asString(QStringLiteral("学员编号")),
                                                                          rows.asDateTime(QStringLiteral("交费日期")),
                                                                          Values::asMoney(
                                                                              rows.value(QStringLiteral("实收金额"))));
    if (!receipt) {
        Messages::warning(QStringLiteral("该交费记录没有收据！"));
        return;
    }
    // The flag makes the report load the receipt's stored lines before the preview and mark the
    // slip as a reprint.
    sfreportForm->printReceipt(*receipt, true);
}

void TxyjfForm::SpeedButton4Click()
{
    const QString printed = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Index 1 is the arrears tab, as the constructor adds it second. Changing the order of the
    // tabs means changing this test and the one in the export.
    if (PageControl1->currentIndex() == 1) {
        // The text belongs to the period last loaded. The radio buttons and dates may have been
        // changed since without a query, and would then not match the printed rows.
        xyqfhzreportForm->QRLabel4->setText(m_period.text);
        xyqfhzreportForm->QRLabel5->setText(printed);
        xyqfhzreportForm->preview();
    } else {
        xyjfhzreportForm->QRLabel4->setText(m_period.text);
        xyjfhzreportForm->QRLabel5->setText(printed);
        xyjfhzreportForm->preview();
    }
}

void TxyjfForm::SpeedButton6Click()
{
    // The export follows the visible tab, and the name passed along matches that tab's title.
    if (PageControl1->currentIndex() == 1)
        Exporter::exportGrid(this, DBGrid2, QStringLiteral("学员欠费记录"));
    else
        Exporter::exportGrid(this, DBGrid1, QStringLiteral("学员交费记录"));
}

void TxyjfForm::SpeedButton5Click() { reject(); }

void TxyjfForm::FormClose()
{
    // Bound to finished, so this runs after any way of closing the dialog; prepare() opens both
    // datasets again for the next showing.
    for (Dataset* ds : {&kelvraDMForm->ADOQ_xyjfjl, &kelvraDMForm->ADODS_xyqfjl}) {
        ds->closeFiltered();
    }
}
