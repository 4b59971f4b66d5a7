#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// 数据恢复: a backup brought back over the live database, after it has been
// checked and the operator has agreed.
class TrestoreForm : public QDialog {
    Q_OBJECT
public:
    explicit TrestoreForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;     // 还原文件
    QPushButton* BitBtn1; // 恢复
    QPushButton* BitBtn2; // 选择文件
    QPushButton* BitBtn3; // 取消

    // The box holds the default backup folder.
    void prepare();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
