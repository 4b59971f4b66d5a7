/*
 * Picks the students for a batch payment: a course tree on the left narrows the list, and ticks in
 * the list choose who pays. The handlers hold no state of their own; BatchPayment lists and ticks
 * the rows in ADODS_tmpjfmd, which the grid shows. The payment button counts the ticked students
 * and opens pljfForm for them. prepare() must run before each showing, because FormClose closes
 * the list.
 */
#include "screens/fees/xypljf.h"

#include "app/forms.h"
#include "screens/courses/coursetree.h"
#include "data/kelvradm.h"
#include "rules/fees/batchpayment.h"
#include "screens/fees/pljf.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {70, 70, 70, 70, 230};
} // namespace

TxypljfForm::TxypljfForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xypljfForm"));
    setWindowTitle(QStringLiteral("学员批量交费"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(752, 486);

    SpeedButton1 = Kit::flatButton(this, "SpeedButton1", QStringLiteral("学员交费"), QStyle::SP_DialogSaveButton);
    SpeedButton2 = Kit::flatButton(this, "SpeedButton2", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    auto* tools = new QHBoxLayout;
    tools->addWidget(SpeedButton1);
    tools->addWidget(SpeedButton2);
    tools->addStretch();

    // The splitter widget builds tree, grid and popup menu itself; the members below only point to
    // its parts.
    auto* split = new CourseTreeList(this, &kelvraDMForm->ADODS_tmpjfmd, kWidths, 560);
    TreeView1 = split->tree;
    DBGrid1 = split->grid;
    PopupMenu1 = split->popup;
    N1 = split->tickAll;
    N2 = split->untickAll;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(tools);
    root->addWidget(split, 1);

    Kit::on(TreeView1, &QTreeWidget::itemClicked, this, &TxypljfForm::TreeView1Click);
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tick) { Kit::guarded([&] { DBGrid1CellClick(tick); }); });
    Kit::on(N1, &QAction::triggered, this, &TxypljfForm::N1Click);
    Kit::on(N2, &QAction::triggered, this, &TxypljfForm::N2Click);
    Kit::onClick(SpeedButton1, this, &TxypljfForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxypljfForm::SpeedButton2Click);
    // finished() is emitted for every result of the dialog, so the list is closed whether it ends
    // by the exit button, Esc or the window's close button.
    Kit::on(this, &QDialog::finished, this, &TxypljfForm::FormClose);
}

void TxypljfForm::prepare()
{
    // The tree is filled afresh and the list starts without a course, so it begins with everyone,
    // as a click on the root would show.
    CourseTree::fill(TreeView1);
    BatchPayment::listStudents();
}

void TxypljfForm::TreeView1Click()
{
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    // The root lists everyone; a course node the students holding that course.
    BatchPayment::listStudents(CourseTree::courseOf(node));
}

void TxypljfForm::DBGrid1CellClick(bool tickColumn)
{
    // Clicks on other columns only move the current row. The toggle works on that current row, so
    // no row number has to be passed.
    if (tickColumn)
        BatchPayment::toggleCurrent();
}

void TxypljfForm::N1Click() { BatchPayment::tickAll(true); }

void TxypljfForm::N2Click() { BatchPayment::tickAll(false); }

void TxypljfForm::SpeedButton1Click()
{
    // Only the number of ticked students is handed over; the ticks themselves stay in the shared
    // list.
    pljfForm->prepare(int(BatchPayment::tickedStudents().size()));
    Modal::run(pljfForm);
}

void TxypljfForm::SpeedButton2Click() { reject(); }

void TxypljfForm::FormClose()
{
    Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
    list.closeFiltered();
}
