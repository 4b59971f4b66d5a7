#pragma once
// The dataset-bound grid every screen shows its tables in: one column per
// field of a TableSource, one line per visible row, the row selection kept in
// step with the source's current row, and the system's cell drawing
// (green/red selected cell, orange cell edges, check boxes in variant C).
// The indicator column (the vertical header) marks the current row.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>

class TableSource;
class DBGridModel;

// How a grid draws its cells. A and B look the same (B repaints an unselected
// cell with the default drawing first); C draws yes/no fields as check boxes.
enum class GridVariant { A, B, C };

class DBGrid : public QTableView {
    Q_OBJECT
public:
    // Extra model roles, for whoever needs more than the shown text.
    enum Role {
        ValueRole = Qt::UserRole + 1, // the source's value as held (QVariant)
        KindRole,                     // the field's FieldKind, as int
    };

    static constexpr int kRowHeight = 20;
    static constexpr int kDefaultColumnWidth = 80;
    static constexpr int kIndicatorWidth = 12;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    // nullptr shows an empty grid. The grid does not own the source.
    void setSource(TableSource* source);
    TableSource* source() const;

    // Centres every title and sets column widths by position in pixels; 0 hides
    // the column, a negative width or a column past the list keeps the default
    // width. The widths are kept and applied again after every source reset.
    void layoutColumns(const QList<int>& widths);
    QList<int> layoutWidths() const { return m_widths; }
    // The screens' widths were laid out for 9-point 宋体 at 96 dpi (6 px a
    // digit or Latin letter, 12 px a Chinese character, the text 2 px in from
    // the cell line): the width that shows the same text whole in the grid's
    // font and cell padding here. 0 stays 0.
    static int shownWidth(int given);

    // The text colour of a whole row, asked as the row is painted (an
    // invalid colour: the default); a selected cell keeps its own colours.
    void setRowTextColour(std::function<QColor(int row)> colour);

    void setVariant(GridVariant variant);
    GridVariant variant() const { return m_variant; }

signals:
    // A mouse click on a data cell, emitted after the source's current row is
    // set, so a screen can toggle a yes/no field.
    void cellClicked(int row, const QString& fieldName, bool isBoolField);
    void rowDoubleClicked(int row);
    // A double click anywhere in the data area, on a row or below the last
    // one: what the screens' …DblClick handlers run on.
    void dblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void afterReset();
    void applyLayout();
    void followSourceRow(bool afterReset = false);
    void scrollToCurrent();
    void onViewRowChanged(const QModelIndex& current);
    void onCellClicked(const QModelIndex& index);
    int firstShownColumn() const;

    DBGridModel* m_model = nullptr;
    QPointer<TableSource> m_source;
    QMetaObject::Connection m_currentConn;
    QList<int> m_widths;
    bool m_titlesCentred = false;
    bool m_following = false;     // moving the view to the source's row: don't echo back
    bool m_scrollPending = false; // the current row is to be scrolled into view
    GridVariant m_variant = GridVariant::A;
};
