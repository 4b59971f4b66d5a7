/*
 * Keeps two datasets of the data module in step: the list of operators and the rights of the one
 * picked. m_shown names the operator whose rights are loaded, and toggles are written under that
 * name, because the list has already moved on when a switch is handled. m_busy is set while this
 * code itself reloads the list, switches or deletes, so that row changes caused by that work do
 * not start another switch. prepare opens both datasets, and done writes what is pending and
 * closes them.
 */
#include "screens/admin/czysz.h"

#include "rules/admin/rights.h"
#include "rules/admin/staff.h"
#include "screens/admin/gzrysingle.h"
#include "app/forms.h"
#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {
constexpr int kUserWidths[] = {80};
constexpr int kRightsWidths[] = {0, 120, 140, 80};
} // namespace

TczszForm::TczszForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("czszForm"));
    setWindowTitle(QStringLiteral("操作人员权限设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    TkelvraDMForm& dm = *kelvraDMForm;
    DBGrid1 = Kit::grid(this, "DBGrid1", &dm.ADODS_gzry, kUserWidths);
    DBGrid2 = Kit::grid(this, "DBGrid2", &dm.ADOQ_czqx, kRightsWidths, GridVariant::C);
    // Cells, not whole rows: the tick is what is worked on.
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("增加"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("删除"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumHeight(48);

    DBGrid1->setFixedWidth(110);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid1, 1);
    left->addWidget(BitBtn1);
    left->addWidget(BitBtn2);
    auto* root = new QHBoxLayout(this);
    root->addLayout(left);
    root->addWidget(DBGrid2, 1);
    resize(520, 420);

    // A click that also moves the row can arrive through both signals; the second finds the
    // operator already shown and returns.
    Kit::on(DBGrid1, &DBGrid::cellClicked, this, &TczszForm::DBGrid1CellClick);
    Kit::on(&dm.ADODS_gzry, &TableSource::currentRowChanged, this, &TczszForm::DBGrid1CellClick);
    connect(DBGrid2, &DBGrid::cellClicked, this,
            [this](int row, const QString&, bool isBool) { Kit::guarded([&] { DBGrid2CellClick(row, isBool); }); });
    Kit::onClick(BitBtn1, this, &TczszForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TczszForm::BitBtn2Click);
}

void TczszForm::prepare()
{
    // Reopening the list can move its current row. The rollback clears the flag on every way out,
    // exceptions included.
    const QScopedValueRollback busy(m_busy, true);
    Dataset& list = kelvraDMForm->ADODS_gzry;
    // Drops pending toggles, so a caller that wants them kept must call writeRights first, as
    // BitBtn1Click does.
    closeRights();
    list.close();
    list.open();
    if (!list.isEmpty())
        showRightsOfCurrent();
}

void TczszForm::showRightsOfCurrent()
{
    m_shown = kelvraDMForm->ADODS_gzry.asString(QStringLiteral("操作人员"));
    Rights::openFor(kelvraDMForm->ADOQ_czqx, m_shown);
}

void TczszForm::writeRights()
{
    Dataset& rights = kelvraDMForm->ADOQ_czqx;
    // The rights are closed when there is no operator to show, and then there is nothing to write.
    if (rights.isOpen())
        Rights::write(rights, m_shown);
}

void TczszForm::closeRights()
{
    // Closing discards what was not written.
    kelvraDMForm->ADOQ_czqx.close();
    m_shown.clear();
}

void TczszForm::DBGrid1CellClick()
{
    Dataset& list = kelvraDMForm->ADODS_gzry;
    if (m_busy || !list.isOpen() || list.isEmpty())
        return;
    // Staying on the same operator must not write and reload the rights, or toggles would be saved
    // at a mere click on the name.
    if (!m_shown.isEmpty() && m_shown == list.asString(QStringLiteral("操作人员")))
        return;
    const QScopedValueRollback busy(m_busy, true);
    // This has to come before showRightsOfCurrent, which puts the new name in m_shown and loads
    // other rights over the pending ones.
    writeRights();
    showRightsOfCurrent();
}

void TczszForm::DBGrid2CellClick(int row, bool isBoolField)
{
    if (isBoolField)
        Rights::toggle(kelvraDMForm->ADOQ_czqx, row);
}

void TczszForm::BitBtn1Click()
{
    // Toggles belong to the operator shown now: write them before the list changes.
    writeRights();
    gzrysingleForm->prepare();
    // When cancelled, the list and the rights shown stay as they are.
    if (Modal::run(gzrysingleForm) != QDialog::Accepted)
        return;
    prepare();
}

void TczszForm::BitBtn2Click()
{
    Dataset& list = kelvraDMForm->ADODS_gzry;
    if (!list.isOpen() || list.isEmpty())
        return;
    if (!Messages::confirm(QStringLiteral("您确定删除本记录吗？"), QStringLiteral("删除")))
        return;
    const QScopedValueRollback busy(m_busy, true);
    // The deleted operator's toggles go with them.
    kelvraDMForm->ADOQ_czqx.cancelUpdates();
    Staff::deleteCurrent(list);
    // With the last operator gone the screen closes. reject runs done, and because the rights are
    // closed first, writeRights there finds nothing to write for the deleted name.
    if (list.isEmpty()) {
        closeRights();
        list.close();
        reject();
        return;
    }
    // The list now stands on another operator, and DBGrid1CellClick ignored that move while m_busy
    // was set, so the rights are loaded here.
    showRightsOfCurrent();
}

void TczszForm::done(int r)
{
    // Accepting, rejecting and the close box all pass through done, so this is the last chance to
    // write before closeRights discards the toggles.
    Kit::guarded([this] { writeRights(); });
    closeRights();
    kelvraDMForm->ADODS_gzry.close();
    QDialog::done(r);
}
