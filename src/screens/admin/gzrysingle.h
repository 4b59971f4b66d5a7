#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// 操作人员设置: a new operator with a password, typed twice.
class TgzrysingleForm : public QDialog {
    Q_OBJECT
public:
    explicit TgzrysingleForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;     // 操作人员
    QLineEdit* Edit2;     // 操作密码
    QLineEdit* Edit3;     // 重复密码
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

    // Empties the three boxes.
    void prepare();

public slots:
    void BitBtn1Click();
};
