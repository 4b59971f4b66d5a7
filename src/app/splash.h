#pragma once
#include <QLabel>
#include <QWidget>

// The start-up picture shown until a login succeeds.
class TsplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TsplashForm(QWidget* parent = nullptr);
    QLabel* Image1;
};
