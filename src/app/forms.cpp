#include "forms.h"

#include "app/about.h"
#include "app/changemm.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "app/splash.h"
#include "data/kelvradm.h"
#include "students/xyxxqkreport.h"

#include <QApplication>

TLoginForm* LoginForm = nullptr;
TmainForm* mainForm = nullptr;
TsplashForm* splashForm = nullptr;
TbqxxForm* bqxxForm = nullptr;
TxtjsForm* xtjsForm = nullptr;
TchangemmForm* changemmForm = nullptr;
TreloginForm* reloginForm = nullptr;
TxyxxqkreportForm* xyxxqkreportForm = nullptr;

namespace {
// Created forms in creation order, freed in reverse.
QList<QObject*>& created()
{
    static QList<QObject*> list;
    return list;
}

template <class T>
void make(T*& global)
{
    global = new T;
    created().append(global);
}
} // namespace

void createForms()
{
    make(LoginForm);
    make(mainForm);
    make(bqxxForm);
    make(xtjsForm);
    make(changemmForm);
    make(reloginForm);
    make(xyxxqkreportForm);
}

void destroyForms()
{
    auto& list = created();
    while (!list.isEmpty())
        delete list.takeLast();
    LoginForm = nullptr;
    mainForm = nullptr;
    bqxxForm = nullptr;
    xtjsForm = nullptr;
    changemmForm = nullptr;
    reloginForm = nullptr;
    xyxxqkreportForm = nullptr;
    closeSplash();
}

void closeSplash()
{
    if (splashForm) {
        splashForm->hide();
        delete splashForm;
        splashForm = nullptr;
    }
}

void endProgram()
{
    if (kelvraDMForm)
        kelvraDMForm->closeConnection();
    QApplication::quit();
}
