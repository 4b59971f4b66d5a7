/*
 * Shows a small frameless window with a line of text while the caller's work keeps the GUI thread
 * busy. A ProgressShown object opens it on construction and hides it on destruction, so leaving
 * the scope by return or by exception also takes it down.
 */
#include "screens/admin/ysgc.h"

#include "app/forms.h"

#include <QApplication>
#include <QVBoxLayout>

TysgcForm::TysgcForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ysgcForm"));
    setWindowTitle(QStringLiteral("压缩数据"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("QLabel { background: #ccffcc; color: black; font-size: 14px; }"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Panel1);
    setFixedSize(292, 46);
}

void TysgcForm::begin(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    Panel1->setText(text);
    show();
    raise();
    repaint();
    // Lets pending window events through so the window appears, while clicks and keys stay queued
    // and cannot start other work in the middle.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TysgcForm::end() { hide(); }

ProgressShown::ProgressShown(const QString& caption, const QString& text) { ysgcForm->begin(caption, text); }
ProgressShown::~ProgressShown() { ysgcForm->end(); }
