#pragma once
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

// 设置输入法: the preferred input method, stored in the configuration file
// and applied at the next start.
class TsrfForm : public QDialog {
    Q_OBJECT
public:
    explicit TsrfForm(QWidget* parent = nullptr);

    QComboBox* ComboBox1; // the input methods this machine offers
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

public slots:
    void BitBtn1Click();
};
