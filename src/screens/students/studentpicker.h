#pragma once
// The student picker that lies hidden over a dialog until "查找学员": the
// active students (ADODS_cxxy), narrowed to those whose number or name
// contains the text typed in its box. The dialog names its parts (grid, box,
// "选中" and "退出") and decides what picking does.
#include <QFrame>

class DBGrid;
class QLineEdit;
class QPushButton;

class StudentPicker : public QFrame {
    Q_OBJECT
public:
    // Where it lies over the dialog.
    enum class Placement { Whole,
                           RightHalf };
    StudentPicker(QWidget* over, const char* name, const char* gridName, const char* pickName, const char* quitName,
                  Placement placement = Placement::Whole);

    DBGrid* grid;
    QLineEdit* edit;   // 输入学员编号或名称：
    QPushButton* pick; // 选中
    QPushButton* quit; // 退出

    // Opens the list unfiltered, empties the box and shows the picker over the dialog.
    void open();
    // Narrows the list to the box's text (the whole list for an empty box).
    void applyFilter();
    // Filter off, list closed, picker hidden.
    void close();
    // The list is open and shows at least one student.
    bool hasRow() const;
    // 学员编号 and 学员姓名 of the picked row.
    QString number() const;
    QString name() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    Placement m_placement;
};
