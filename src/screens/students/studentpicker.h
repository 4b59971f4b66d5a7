#pragma once
// The student picker that lies hidden over a screen until "查找学员": the
// active students (ADODS_cxxy), narrowed to those whose number or name
// contains the text typed in its box. The screen names its parts (grid, box,
// "选中" and "退出") and decides what picking does. Enter in the box picks,
// the arrows move through the list, Esc closes the picker only.
#include <QFrame>
#include <QPointer>

class DBGrid;
class QLineEdit;
class QPushButton;

class StudentPicker : public QFrame {
    Q_OBJECT
public:
    // Where it lies over the screen: all of it, its right half, or just
    // below the number box (setNumberBox).
    enum class Placement { Whole, RightHalf, BelowNumberBox };
    StudentPicker(QWidget* over, const char* name, const char* gridName, const char* pickName, const char* quitName,
                  Placement placement = Placement::Whole);

    DBGrid* grid;
    QLineEdit* edit;   // 输入学员编号或名称：
    QPushButton* pick; // 选中
    QPushButton* quit; // 退出

    // The screen's number box: focus goes back to it when the picker closes.
    void setNumberBox(QWidget* box);

    // Opens the list, narrowed to filterText when one is given, empties the
    // box and shows the picker over the screen.
    void open(const QString& filterText = QString());
    // Narrows the list to the box's text (the whole list for an empty box).
    void applyFilter();
    // List closed, filter off, picker hidden.
    void close();
    // The list is open and shows at least one student.
    bool hasRow() const;
    // 学员编号, 学员姓名 and 入学时间 (yyyy-MM-dd, empty when missing) of the picked row.
    QString number() const;
    QString name() const;
    QString enrolled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void narrow(const QString& text);
    void place();
    Placement m_placement;
    QPointer<QWidget> m_numberBox;
};
