#include "screens/students/studentpicker.h"

#include "core/values.h"
#include "data/kelvradm.h"
#include "rules/students/studentrules.h"
#include "widgets/formkit.h"

#include <QApplication>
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
const QSize kBelowSize(460, 282);
} // namespace

StudentPicker::StudentPicker(QWidget* over, const char* name, const char* gridName, const char* pickName,
                             const char* quitName, Placement placement)
    : QFrame(over),
      m_placement(placement)
{
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    resize(kBelowSize);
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
    connect(edit, &QLineEdit::returnPressed, pick, &QPushButton::click);
    edit->installEventFilter(this);
    hide();
}

void StudentPicker::setNumberBox(QWidget* box) { m_numberBox = box; }

void StudentPicker::open(const QString& filterText)
{
    Dataset& ds = students();
    // A list left open is read again if its tables changed, or taken back
    // from the rows kept through the close if not. The filter goes on while
    // the list is closed: the open then builds the list once.
    ds.close();
    narrow(filterText);
    ds.open();
    edit->blockSignals(true);
    edit->clear();
    edit->blockSignals(false);
    place();
    show();
    raise();
    edit->setFocus();
}

void StudentPicker::applyFilter() { narrow(edit->text()); }

void StudentPicker::narrow(const QString& text)
{
    Dataset& ds = students();
    if (text.trimmed().isEmpty()) {
        ds.setFiltered(false);
        return;
    }
    // The new filter goes straight on: one pass over the list, one reset of
    // the grid (switching it off first made two, the first over every row).
    ds.setFilter(StudentRules::numberOrNameFilter(text));
    ds.setFiltered(true);
}

void StudentPicker::close()
{
    Dataset& ds = students();
    // Closed first: switching the filter off on the open list would build
    // the full list once more just to drop it.
    ds.closeFiltered();
    const bool hadFocus = isAncestorOf(window()->focusWidget());
    hide();
    if (hadFocus && m_numberBox && m_numberBox->isEnabled())
        m_numberBox->setFocus();
}

bool StudentPicker::hasRow() const { return students().isOpen() && !students().isEmpty(); }

QString StudentPicker::number() const { return students().asString(QStringLiteral("学员编号")); }

QString StudentPicker::name() const { return students().asString(QStringLiteral("学员姓名")); }

QString StudentPicker::enrolled() const
{
    return Values::dateText(students().asDateTime(QStringLiteral("入学时间")).date());
}

bool StudentPicker::eventFilter(QObject* watched, QEvent* event)
{
    // It keeps its place over the screen, whatever that screen's size.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !isHidden())
        place();
    // The arrows move through the list while typing in the box.
    if (watched == edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
            || key->key() == Qt::Key_PageDown) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(grid, &copy);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void StudentPicker::keyPressEvent(QKeyEvent* event)
{
    // Esc anywhere in the picker reaches here before the screen under it,
    // which would take it for its own close.
    if (event->key() == Qt::Key_Escape) {
        quit->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void StudentPicker::place()
{
    QWidget* over = parentWidget();
    if (m_placement == Placement::BelowNumberBox) {
        if (m_numberBox)
            setGeometry(QRect(m_numberBox->mapTo(over, QPoint(0, m_numberBox->height() + 4)), kBelowSize));
        return;
    }
    QRect r = over->rect().adjusted(8, 8, -8, -8);
    if (m_placement == Placement::RightHalf)
        r.setLeft(over->width() / 2);
    setGeometry(r);
}
