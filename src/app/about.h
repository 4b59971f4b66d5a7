/*
 * Two fixed-text dialogs, built whole by their constructors, which also set BitBtn1, the button
 * that accepts.
 */
#pragma once
#include <QDialog>
#include <QPushButton>

// 版权信息
class TbqxxForm : public QDialog {
    Q_OBJECT
public:
    explicit TbqxxForm(QWidget* parent = nullptr);
    QPushButton* BitBtn1;
};

// 系统介绍 (caption 软件简介)
class TxtjsForm : public QDialog {
    Q_OBJECT
public:
    explicit TxtjsForm(QWidget* parent = nullptr);
    QPushButton* BitBtn1;
};
