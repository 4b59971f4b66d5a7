/*
 * Creates the screens' controls with uniform settings and arranges them in layouts. Controls are
 * children of the parent passed in, which frees them, and most get an object name by which they
 * can be found later. Pictures come from a cache that is valid for one application style and are
 * read only when needed. Handlers bound through the header run under guarded(), which turns an
 * escaping exception into a message box. Text boxes are marked for Chinese input by a dynamic
 * property that is read back later by searching the form.
 */
#include "widgets/formkit.h"
#include "data/database.h"

#include "widgets/dateedit.h"
#include "widgets/messages.h"
#include "widgets/moneyedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kit {

namespace {
// The marking and the search must use this same property name. A widget without it returns an
// invalid value, which reads as false.
constexpr const char* kChineseProperty = "kelvTakesChinese";

// Returns the pointer with its own type, so a control can be created and named in one expression.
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
    // Returning false passes the event on to the button. The keypad's Enter carries
    // KeypadModifier, which is therefore ignored, while Enter with Ctrl, Shift or Alt is let
    // through. The cast to QAbstractButton is unchecked, so install this filter on buttons only.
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
        // Consumes the key, so the press does not travel on to the dialog and set off a default
        // button as well.
        return true;
    }
};

// A standard picture read from the style when it is first drawn or measured:
// most buttons sit on screens that are not open yet.
class StandardIconEngine : public QIconEngine {
public:
    explicit StandardIconEngine(QStyle::StandardPixmap which)
        : m_which(which)
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // This question also causes the picture to be read, since the answer depends on it.
    bool isNull() override { return icon().isNull(); }
    // A copy takes along the picture if it has been read already; otherwise it reads its own
    // later.
    QIconEngine* clone() const override { return new StandardIconEngine(*this); }

private:
    // All the drawing and measuring overrides go through here. The first call asks the style that
    // is current at that moment, not the one in use when the engine was made, and later calls
    // reuse the result.
    QIcon& icon()
    {
        if (!m_read) {
            m_icon = QApplication::style()->standardIcon(m_which);
            m_read = true;
        }
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_read = false;
};

// The icons made so far, for the style they came from. Freed with the
// application: a picture must not outlive it.
struct IconCache {
    // Used only for comparison and never dereferenced, so it does no harm if that style has since
    // been deleted.
    const QStyle* style = nullptr;
    QHash<int, QIcon> standard;
    QHash<QByteArray, QIcon> themed;
};
IconCache* icons = nullptr;

IconCache& iconCache()
{
    if (!icons) {
        icons = new IconCache;
        // The routine runs as the application object is destroyed, while pictures can still be
        // released. Resetting the pointer lets a later call start a new cache instead of using
        // freed memory.
        qAddPostRoutine([] {
            delete icons;
            icons = nullptr;
        });
    }
    // After a style change the old pictures no longer fit. The themed ones go too, because their
    // fallbacks came from the old style.
    if (icons->style != QApplication::style()) {
        icons->standard.clear();
        icons->themed.clear();
        icons->style = QApplication::style();
    }
    return *icons;
}
} // namespace

QIcon standardIcon(QStyle::StandardPixmap which)
{
    IconCache& c = iconCache();
    const auto it = c.standard.constFind(which);
    if (it != c.standard.cend())
        return *it;
    // The QIcon takes ownership of the engine. No image is read here, so filling the cache is
    // cheap.
    return c.standard.insert(which, QIcon(new StandardIconEngine(which))).value();
}

QIcon themedIcon(const char* name, QStyle::StandardPixmap fallback)
{
    IconCache& c = iconCache();
    // The fallback is part of the key: the same name asked for with another fallback gets its own
    // entry, where a shared one would return the first caller's fallback.
    const QByteArray key = QByteArray(name) + '/' + QByteArray::number(int(fallback));
    const auto it = c.themed.constFind(key);
    if (it != c.themed.cend())
        return *it;
    return c.themed.insert(key, QIcon::fromTheme(QString::fromLatin1(name), standardIcon(fallback))).value();
}

void showError(const std::exception& e)
{
    // Only a DbError has details to add; for other exceptions the details stay empty. The text of
    // what() is read as UTF-8.
    const auto* db = dynamic_cast<const DbError*>(&e);
    Messages::show(QApplication::applicationName(), QString::fromUtf8(e.what()), MsgIcon::Error, MsgButtons::Ok,
                   db ? db->details() : QString());
}

// Stops only exceptions derived from std::exception; anything else thrown by fn passes through.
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
    // The filter is a child of the button and is freed with it.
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

QToolButton* flatButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon)
{
    return toolButton(parent, name, text, icon, Qt::ToolButtonTextBesideIcon);
}

QToolButton* flatButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    return flatButton(parent, name, text, standardIcon(icon));
}

void saveExitButtons(QWidget* parent, QPushButton*& save, QPushButton*& exit)
{
    save = button(parent, "BitBtn1", QStringLiteral("保存"));
    exit = button(parent, "BitBtn2", QStringLiteral("退出"));
}

QToolButton* findButton(QWidget* parent, const char* name, const QString& hint)
{
    return toolButton(parent, name, hint, standardIcon(QStyle::SP_FileDialogContentsView));
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = named(new QLineEdit(parent), name);
    // Zero or a negative length leaves Qt's own limit in place.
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
    // One expression is shared by all digit boxes. The star also accepts an empty text, so a box
    // may be cleared; a caller that needs a number must check for that itself.
    static const QRegularExpression digits(QStringLiteral("^\\d*$"));
    e->setValidator(new QRegularExpressionValidator(digits, e));
    return e;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = named(new DateEdit(parent), name);
    d->setCalendarPopup(true);
    d->setMinimumWidth(100);
    return d;
}

MoneyEdit* moneyEdit(QWidget* parent, const char* name) { return named(new MoneyEdit(parent), name); }

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = named(new QPlainTextEdit(parent), name);
    // Tab leaves the memo instead of typing a tab character, so the keyboard can move past it.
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

QRadioButton* radioButton(QWidget* parent, const char* name, const QString& text)
{
    return named(new QRadioButton(text, parent), name);
}

QLabel* caption(QWidget* parent, const QString& text, Qt::Alignment alignment)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(alignment);
    return l;
}

QLabel* valueLabel(QWidget* parent, const char* name, const QColor& colour)
{
    auto* l = named(new QLabel(parent), name);
    // name() gives the colour as #rrggbb, so blue becomes "color: #0000ff;" and any transparency
    // is dropped.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

DBGrid* grid(QWidget* parent, const char* name, TableSource* source, std::span<const int> widths, GridVariant variant)
{
    auto* g = named(new DBGrid(parent), name);
    g->setVariant(variant);
    // Without widths layoutColumns is not called at all, so the titles are not centred through it
    // either.
    if (!widths.empty())
        g->layoutColumns(QList<int>(widths.begin(), widths.end()));
    if (source)
        g->setSource(source);
    return g;
}

QHBoxLayout* buttonRow(const QList<QAbstractButton*>& buttons, const QList<QWidget*>& left)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : left)
        row->addWidget(w);
    // The stretch takes up the spare width, which holds the left controls and the buttons at
    // opposite ends.
    row->addStretch();
    for (QAbstractButton* b : buttons)
        row->addWidget(b);
    return row;
}

// Counts in slots, one per caption and value pair, each slot being two grid columns. With perRow 3
// and spans 1, 1, 2 the first two pairs take slots 0 and 1; the third does not fit at slot 2 (2 +
// 2 > 3), so it moves to slot 3, which is row 1, column 0. Its value starts in column 1 and covers
// 2 * 2 - 1 = 3 columns. perRow must be at least 1, since it is a divisor and the upper bound of
// the span.
QGridLayout* captionGrid(QWidget* parent, const QList<CaptionValue>& cells, int perRow)
{
    auto* g = new QGridLayout;
    int slot = 0;
    for (const CaptionValue& c : cells) {
        const int span = qBound(1, c.span, perRow);
        if (slot % perRow + span > perRow)
            slot += perRow - slot % perRow; // does not fit: next line
        const int row = slot / perRow;
        const int column = slot % perRow * 2;
        g->addWidget(caption(parent, c.caption), row, column, c.captionAlignment);
        g->addWidget(c.value, row, column + 1, 1, span * 2 - 1);
        slot += span;
    }
    // Values sit in the odd columns; stretching only those leaves the captions at their natural
    // width.
    for (int c = 1; c < perRow * 2; c += 2)
        g->setColumnStretch(c, 1);
    return g;
}

void layOutEntries(QDialog* dialog, const QList<LabelledBox>& boxes, const QList<QAbstractButton*>& buttons, QSize size)
{
    auto* form = new QFormLayout;
    for (const LabelledBox& b : boxes)
        form->addRow(b.caption, b.box);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addLayout(buttonRow(buttons));
    // The default QSize is invalid, and the dialog then takes its size from the layout.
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
    // The stretch factor gives the body all spare height, so the row above stays at its own
    // height.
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
    // Searches nested containers too, but does not test the form itself. A null form gives an
    // empty list.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->property(kChineseProperty).toBool())
            out.append(w);
    return out;
}

} // namespace Kit
