#include "widgets/formkit.h"
#include "data/database.h"

#include "widgets/messages.h"
#include "widgets/moneyedit.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Kit {

namespace {
constexpr const char* kChineseProperty = "kelvTakesChinese";

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Enter on a focused button presses it, as Space does, without making it the
// dialog's default button (which Enter in a text box would press).
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* b = static_cast<QAbstractButton*>(watched);
        if (!b->isEnabled())
            return false;
        b->click();
        return true;
    }
};
} // namespace

void showError(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    Messages::show(QApplication::applicationName(), QString::fromUtf8(e.what()), MsgIcon::Error, MsgButtons::Ok,
                   db ? db->details() : QString());
}

void guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        showError(e);
    }
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->installEventFilter(new EnterPresses(b));
    return b;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon,
                        Qt::ToolButtonStyle style)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(icon);
    b->setToolButtonStyle(style);
    b->setAutoRaise(true);
    return b;
}

QToolButton* findButton(QWidget* parent, const char* name, const QString& hint)
{
    return toolButton(parent, name, hint, QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit* passwordEdit(QWidget* parent, const char* name, int maxLength)
{
    QLineEdit* e = lineEdit(parent, name, maxLength);
    e->setEchoMode(QLineEdit::Password);
    // The style's own mask is a dot; the system shows a star (42).
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return e;
}

QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxLength)
{
    QLineEdit* e = lineEdit(parent, name, maxLength);
    static const QRegularExpression digits(QStringLiteral("^\\d*$"));
    e->setValidator(new QRegularExpressionValidator(digits, e));
    return e;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(100);
    return d;
}

MoneyEdit* moneyEdit(QWidget* parent, const char* name) { return named(new MoneyEdit(parent), name); }

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = named(new QPlainTextEdit(parent), name);
    m->setTabChangesFocus(true);
    return m;
}

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, bool editable)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text)
{
    return named(new QCheckBox(text, parent), name);
}

QLabel* valueLabel(QWidget* parent, const char* name, const QColor& colour)
{
    auto* l = named(new QLabel(parent), name);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

DBGrid* grid(QWidget* parent, const char* name, TableSource* source, const QList<int>& widths, GridVariant variant)
{
    auto* g = named(new DBGrid(parent), name);
    g->setVariant(variant);
    if (!widths.isEmpty())
        g->layoutColumns(widths);
    if (source)
        g->setSource(source);
    return g;
}

void layOutEntries(QDialog* dialog, const QList<LabelledBox>& boxes, const QList<QAbstractButton*>& buttons, QSize size)
{
    auto* form = new QFormLayout;
    for (const LabelledBox& b : boxes)
        form->addRow(b.caption, b.box);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QAbstractButton* b : buttons)
        row->addWidget(b);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addLayout(row);
    if (size.isValid())
        dialog->resize(size);
}

void layOutRowOver(QWidget* page, const QList<QWidget*>& row, QWidget* body)
{
    auto* line = new QHBoxLayout;
    for (QWidget* w : row)
        line->addWidget(w);
    line->addStretch();
    auto* root = new QVBoxLayout(page);
    root->addLayout(line);
    root->addWidget(body, 1);
}

void takesChinese(const QList<QWidget*>& boxes)
{
    for (QWidget* b : boxes)
        b->setProperty(kChineseProperty, true);
}

QList<QWidget*> chineseBoxes(const QWidget* form)
{
    QList<QWidget*> out;
    if (!form)
        return out;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->property(kChineseProperty).toBool())
            out.append(w);
    return out;
}

} // namespace Kit
