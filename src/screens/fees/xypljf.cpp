#include "screens/fees/xypljf.h"

#include "app/forms.h"
#include "screens/courses/coursetree.h"
#include "data/kelvradm.h"
#include "rules/fees/batchpayment.h"
#include "screens/fees/pljf.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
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

    auto* courses = new QGroupBox(QStringLiteral("课程信息"), this);
    TreeView1 = new QTreeWidget(courses);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(courses))->addWidget(TreeView1);

    auto* students = new QGroupBox(QStringLiteral("学员信息(右击鼠标全部选择)"), this);
    DBGrid1 = Kit::grid(students, "DBGrid1", &kelvraDMForm->ADODS_tmpjfmd, kWidths, GridVariant::C);
    (new QVBoxLayout(students))->addWidget(DBGrid1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("全部选中"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("全部取消"));
    N2->setObjectName(QStringLiteral("N2"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(courses);
    split->addWidget(students);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 560});

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(tools);
    root->addWidget(split, 1);

    Kit::on(TreeView1, &QTreeWidget::itemClicked, this, &TxypljfForm::TreeView1Click);
    connect(DBGrid1, &DBGrid::cellClicked, this, [this](int, const QString&, bool tick) {
        Kit::guarded([&] { DBGrid1CellClick(tick); });
    });
    Kit::on(N1, &QAction::triggered, this, &TxypljfForm::N1Click);
    Kit::on(N2, &QAction::triggered, this, &TxypljfForm::N2Click);
    Kit::onClick(SpeedButton1, this, &TxypljfForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxypljfForm::SpeedButton2Click);
    Kit::on(this, &QDialog::finished, this, &TxypljfForm::FormClose);
}

void TxypljfForm::prepare()
{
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
    Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
    if (!tickColumn || !list.isOpen() || list.isEmpty())
        return;
    const QString tick = QStringLiteral("是否交费");
    const bool now = !list.asBool(tick);
    list.edit();
    list.setValue(tick, now);
    list.post();
}

void TxypljfForm::N1Click() { BatchPayment::tickAll(true); }

void TxypljfForm::N2Click() { BatchPayment::tickAll(false); }

void TxypljfForm::SpeedButton1Click()
{
    pljfForm->prepare(int(BatchPayment::tickedStudents().size()));
    Modal::run(pljfForm);
}

void TxypljfForm::SpeedButton2Click() { reject(); }

void TxypljfForm::FormClose()
{
    Dataset& list = kelvraDMForm->ADODS_tmpjfmd;
    list.setFiltered(false);
    list.close();
}
