#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

// A check box that says when the mouse button is released on it, after the
// click has changed its state (the keyboard does not send it).
class MouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
signals:
    void mouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// 其它设置: the daily reminder at start, birthday days, automatic numbering
// and its width.
class TqtszForm : public QDialog {
    Q_OBJECT
public:
    explicit TqtszForm(QWidget* parent = nullptr);

    QCheckBox* CheckBox1;       // 软件运行时启动每日提醒
    QLineEdit* Edit1;           // 会员生日提前 … 天提醒
    MouseUpCheckBox* CheckBox2; // 添加学员时学员自动编号
    QLineEdit* Edit2;           // 学员编号位数
    // The program's own settings under those boxes, one per Preferences item,
    // each named by its key: a QSpinBox, a QCheckBox or a QTimeEdit.
    QList<QWidget*> preferenceBoxes;
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出

    // Fills the boxes from the settings row.
    void prepare();

public slots:
    void CheckBox2MouseUp();
    void BitBtn1Click();
};
