#include "widgets/dbgrid.h"

#include "core/tablesource.h"
#include "core/values.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QtMath>
#include <algorithm>

// Read-only view of a TableSource. Values are read on demand: a dataset may
// hold tens of thousands of rows, so nothing is copied. The row and column
// counts are taken at each reset, so the view never sees a count change
// outside a reset.
class DBGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    TableSource* source() const { return m_source; }

    std::function<QColor(int)> rowColour;

    void setSource(TableSource* source)
    {
        if (m_source)
            m_source->disconnect(this);
        beginResetModel();
        m_source = source;
        takeCounts();
        endResetModel();
        if (!source)
            return;
        connect(source, &TableSource::sourceReset, this, [this] {
            beginResetModel();
            takeCounts();
            endResetModel();
        });
        connect(source, &TableSource::rowChanged, this, [this](int row) {
            if (row >= 0 && row < m_rows && m_cols > 0)
                emit dataChanged(index(row, 0), index(row, m_cols - 1));
        });
        connect(source, &TableSource::currentRowChanged, this, [this](int row) { moveIndicator(row); });
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_source = nullptr;
            takeCounts();
            endResetModel();
        });
    }

    FieldKind kindOf(int column) const
    {
        return m_source && column >= 0 && column < m_cols ? m_source->fieldKind(column) : FieldKind::Text;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_cols; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_source || !index.isValid() || index.row() >= m_source->rowCount()
            || index.column() >= m_source->fieldCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return Values::display(m_source->valueAt(index.row(), index.column()), m_source->fieldKind(index.column()));
        case DBGrid::ValueRole: return m_source->valueAt(index.row(), index.column());
        case DBGrid::KindRole: return int(m_source->fieldKind(index.column()));
        case Qt::ForegroundRole:
            if (rowColour) {
                if (const QColor c = rowColour(index.row()); c.isValid())
                    return QBrush(c);
            }
            return {};
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || !m_source)
            return {};
        // The vertical header is only the row indicator: no numbers, a mark
        // on the current row.
        if (orientation == Qt::Vertical)
            return section == m_indicated && section < m_rows ? kIndicator : QVariant();
        if (section < 0 || section >= m_cols)
            return {};
        return m_source->fieldName(section);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    static inline const QString kIndicator = QStringLiteral("\u25B6"); // ▶

    void takeCounts()
    {
        m_rows = m_source ? std::max(0, m_source->rowCount()) : 0;
        m_cols = m_source ? std::max(0, m_source->fieldCount()) : 0;
        m_indicated = m_source ? m_source->currentRow() : -1;
    }

    void moveIndicator(int row)
    {
        const int old = m_indicated;
        if (old == row)
            return;
        m_indicated = row;
        for (int r : {old, row})
            if (r >= 0 && r < m_rows)
                emit headerDataChanged(Qt::Vertical, r, r);
    }

    QPointer<TableSource> m_source;
    int m_rows = 0;
    int m_cols = 0;
    int m_indicated = -1; // the row the indicator marks
};

namespace {

const QColor kSelectedFill(50, 255, 50);
const QColor kSelectedText(255, 50, 50);
const QColor kEdgeLine(255, 150, 50);

class DBGridDelegate : public QStyledItemDelegate {
public:
    DBGridDelegate(DBGrid* grid, DBGridModel* model)
        : QStyledItemDelegate(grid),
          m_grid(grid),
          m_model(model)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const GridVariant variant = m_grid->variant();
        const QRect r = option.rect;

        painter->save();
        painter->setClipRect(r);
        if (variant == GridVariant::C && m_model->kindOf(index.column()) == FieldKind::Bool) {
            drawCheck(painter, option, Values::asBool(index.data(DBGrid::ValueRole)));
        } else if (selected) {
            painter->fillRect(r, kSelectedFill);
            painter->setPen(kSelectedText);
            painter->setFont(option.font);
            painter->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              index.data(Qt::DisplayRole).toString());
        } else {
            // B asks for the default drawing of an unselected cell once more; it
            // is the same picture as A, so both take this one path.
            QStyleOptionViewItem plain(option);
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
        }
        if (!selected) {
            painter->setPen(QPen(kEdgeLine, 0));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
        }
        painter->restore();
    }

private:
    static void drawCheck(QPainter* painter, const QStyleOptionViewItem& option, bool checked)
    {
        painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        QStyleOptionButton box;
        box.initFrom(option.widget);
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget);
        box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }

    DBGrid* m_grid;
    DBGridModel* m_model;
};

// The view asks its headers for their size hint after every reset of the
// model, and a header works it out by measuring the text of up to 200
// sections. The row indicator has a fixed width and the title row's height
// depends only on the titles, the font and the style: both are answered
// without measuring again while none of those changes.
class DBGridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    QSize sizeHint() const override
    {
        if (orientation() == Qt::Vertical)
            return {minimumWidth(), defaultSectionSize()};
        QAbstractItemModel* m = model();
        const int n = m ? m->columnCount() : 0;
        bool same = m_hint.isValid() && n == m_titles.size();
        for (int c = 0; same && c < n; ++c)
            same = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == m_titles[c];
        if (!same) {
            m_titles.clear();
            for (int c = 0; c < n; ++c)
                m_titles.append(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            m_hint = QHeaderView::sizeHint();
        }
        return m_hint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QStringList m_titles;
    mutable QSize m_hint;
};

} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent),
      m_model(new DBGridModel(this))
{
    // Clickable, as the view's own headers are.
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        auto* header = new DBGridHeader(o, this);
        header->setSectionsClickable(true);
        if (o == Qt::Horizontal)
            setHorizontalHeader(header);
        else
            setVerticalHeader(header);
    }
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this, m_model));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);

    QHeaderView* h = horizontalHeader();
    // Screens give exact pixel widths, narrower than the style's minimum at times.
    h->setMinimumSectionSize(1);
    h->setDefaultSectionSize(kDefaultColumnWidth);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setHighlightSections(false);

    // Fixed sections: no per-row measuring, however many rows there are.
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setMinimumSectionSize(1); // before the default: the style's minimum would clamp it
    v->setDefaultSectionSize(kRowHeight);
    v->setFixedWidth(kIndicatorWidth);
    v->setDefaultAlignment(Qt::AlignCenter);
    v->setHighlightSections(false);

    // Connected after setModel, so the headers have already rebuilt their
    // sections when the widths go back on.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { afterReset(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onViewRowChanged(current); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { onCellClicked(index); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        emit rowDoubleClicked(index.row());
        emit dblClick();
    });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A row's double click came through doubleClicked; below the rows the view
    // signals nothing, yet the screens treat it the same.
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid())
        emit dblClick();
}

DBGrid::~DBGrid() = default;

void DBGrid::setSource(TableSource* source)
{
    if (m_source)
        disconnect(m_currentConn);
    m_source = source;
    if (source)
        m_currentConn = connect(source, &TableSource::currentRowChanged, this, [this] { followSourceRow(); });
    m_model->setSource(source);
}

TableSource* DBGrid::source() const { return m_source; }

void DBGrid::layoutColumns(const QList<int>& widths)
{
    m_widths = widths;
    m_titlesCentred = true;
    applyLayout();
}

void DBGrid::setRowTextColour(std::function<QColor(int row)> colour)
{
    m_model->rowColour = std::move(colour);
    viewport()->update();
}

void DBGrid::setVariant(GridVariant variant)
{
    if (m_variant == variant)
        return;
    m_variant = variant;
    viewport()->update();
}

void DBGrid::afterReset()
{
    // What a reset leaves to the event loop (the column widths, the rows'
    // layout, the scroll to the current row) is done here, before the grid
    // is painted: each, left to a timer, would paint the grid once more. A
    // grid out of sight (on a page not shown) is laid out when it shows.
    {
        const QSignalBlocker quiet(horizontalHeader());
        applyLayout();
    }
    const bool shown = isVisible();
    if (shown)
        executeDelayedItemsLayout();
    followSourceRow(true);
    // Moving the selection off an emptied grid asks for the layout again.
    if (shown)
        executeDelayedItemsLayout();
}

void DBGrid::applyLayout()
{
    QHeaderView* h = horizontalHeader();
    if (m_titlesCentred)
        h->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int w = c < m_widths.size() ? m_widths[c] : -1;
        setColumnHidden(c, w == 0);
        if (w != 0)
            setColumnWidth(c, w > 0 ? shownWidth(w) : kDefaultColumnWidth);
    }
}

int DBGrid::shownWidth(int given)
{
    struct Measure {
        double ratio = 1;
        int padding = 0;
    };
    // Measured once: every grid has the application's font and style.
    static const Measure m = [] {
        const QFontMetricsF fm(QApplication::font("QTableView"));
        const double ratio = qMax(fm.horizontalAdvance(QLatin1Char('0')) / 6.0,
                                  fm.horizontalAdvance(QChar(0x4E2D)) / 12.0); // 中
        // The item delegate keeps the focus frame's margin and a pixel clear
        // on both sides of the text; the grid line takes one more.
        const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        return Measure{qMax(1.0, ratio), 2 * margin + 1};
    }();
    // The old cells drew their text 2 px in and lost 1 px to the grid line.
    constexpr int kOldPadding = 3;
    if (given <= 0)
        return given;
    return qCeil(qMax(0, given - kOldPadding) * m.ratio) + m.padding;
}

int DBGrid::firstShownColumn() const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

void DBGrid::followSourceRow(bool afterReset)
{
    const int row = m_source ? m_source->currentRow() : -1;
    QItemSelectionModel* sel = selectionModel();
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        sel->clearSelection();
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else if (currentIndex().row() != row || !sel->isRowSelected(row, {})) {
        int column = currentIndex().column();
        if (column < 0 || isColumnHidden(column))
            column = firstShownColumn();
        const QModelIndex index = m_model->index(row, column);
        if (afterReset) {
            // The whole grid is repainted after a reset: the row alone is not.
            {
                const QSignalBlocker quiet(sel);
                sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            m_scrollPending = true;
            scrollToCurrent();
        } else {
            setCurrentIndex(index);
        }
    }
    m_following = false;
}

void DBGrid::scrollToCurrent()
{
    if (!isVisible())
        return; // showEvent scrolls
    m_scrollPending = false;
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_scrollPending)
        scrollToCurrent();
}

void DBGrid::onViewRowChanged(const QModelIndex& current)
{
    if (m_following || !m_source || !current.isValid())
        return;
    if (m_source->currentRow() != current.row())
        m_source->setCurrentRow(current.row());
}

void DBGrid::onCellClicked(const QModelIndex& index)
{
    if (!index.isValid() || !m_source)
        return;
    // The press normally moved the row already; a click on the current row of
    // a source that moved on its own still lands on the clicked row.
    if (m_source->currentRow() != index.row())
        m_source->setCurrentRow(index.row());
    emit cellClicked(index.row(), m_source->fieldName(index.column()),
                     m_model->kindOf(index.column()) == FieldKind::Bool);
}
