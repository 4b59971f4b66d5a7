#include "screens/students/studentpicker.h"

#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "rules/students/studentrules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Dataset& students() { return kelvraDMForm->ADODS_cxxy; }
constexpr int kWidths[] = {80, 80, 80, 120};
} // namespace

StudentPicker::StudentPicker(QWidget* over, const char* name, const char* gridName, const char* pickName,
                             const char* quitName, Placement placement)
    : QFrame(over),
      m_placement(placement)
{
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    grid = Kit::grid(this, gridName, &students(), kWidths);
    edit = Kit::lineEdit(this, "Edit4");
    pick = Kit::button(this, pickName, QStringLiteral("选中"));
    quit = Kit::button(this, quitName, QStringLiteral("退出"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("输入学员编号或名称："), this));
    row->addWidget(edit, 1);
    row->addWidget(pick);
    row->addWidget(quit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid, 1);
    l->addLayout(row);
    over->installEventFilter(this);
    // Enter in the box picks, Esc closes the picker (not the dialog under it).
    connect(edit, &QLineEdit::returnPressed, pick, &QPushButton::click);
    edit->installEventFilter(this);
    hide();
}

void StudentPicker::open()
{
    Dataset& ds = students();
    ds.setFiltered(false);
    ds.close();
    ds.open();
    edit->blockSignals(true);
    edit->clear();
    edit->blockSignals(false);
    place();
    show();
    raise();
    edit->setFocus();
}

void StudentPicker::applyFilter()
{
    Dataset& ds = students();
    ds.setFiltered(false);
    if (edit->text().trimmed().isEmpty())
        return;
    ds.setFilter(StudentRules::numberOrNameFilter(edit->text()));
    ds.setFiltered(true);
}

void StudentPicker::close()
{
    Dataset& ds = students();
    ds.setFiltered(false);
    ds.close();
    hide();
}

bool StudentPicker::hasRow() const { return students().isOpen() && !students().isEmpty(); }

QString StudentPicker::number() const { return students().asString(QStringLiteral("学员编号")); }

QString StudentPicker::name() const { return students().asString(QStringLiteral("学员姓名")); }

bool StudentPicker::eventFilter(QObject* watched, QEvent* event)
{
    // It keeps its place over the dialog, whatever that dialog's size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        quit->click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void StudentPicker::place()
{
    QRect r = parentWidget()->rect().adjusted(8, 8, -8, -8);
    if (m_placement == Placement::RightHalf)
        r.setLeft(parentWidget()->width() / 2);
    setGeometry(r);
}
