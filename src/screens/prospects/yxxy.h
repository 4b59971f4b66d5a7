#pragma once
// 意向学员: the enquiries of people not yet enrolled, searched by the day they
// were added and by name, and turned into registered students.
#include "widgets/dbgrid.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

class TyxxyForm : public QDialog {
    Q_OBJECT
public:
    explicit TyxxyForm(QWidget* parent = nullptr);

    // The last 30 days, today included.
    void prepare();

    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QDateEdit *DateEdit1, *DateEdit2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    DBGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* N1; // 添加为正式学员

public slots:
    void BitBtn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void DBGrid1DblClick();
    void N1Click();
    void FormClose();
    void DBGrid1MouseUp(Qt::MouseButton button, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
