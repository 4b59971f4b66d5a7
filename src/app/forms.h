#pragma once
// Every form of the system, created once at start, in this order, and reached
// through its global (the class name without the leading T). A new screen adds
// one line here, in its place in the creation order, and includes its header
// in forms.cpp; the registry creates, lists, frees and nulls it.
#include <QList>

class QObject;

#define KELV_FORMS(X)                          \
    X(TLoginForm, LoginForm)                   \
    X(TmainForm, mainForm)                     \
    X(TxyjbxxForm, xyjbxxForm)                 \
    X(TxyjfForm, xyjfForm)                     \
    X(TsjtxForm, sjtxForm)                     \
    X(TxyqjForm, xyqjForm)                     \
    X(TxyqktjForm, xyqktjForm)                 \
    X(TxykctjForm, xykctjForm)                 \
    X(TxysktjForm, xysktjForm)                 \
    X(TkcszForm, kcszForm)                     \
    X(TqtszForm, qtszForm)                     \
    X(TyxxyForm, yxxyForm)                     \
    X(TmjglForm, mjglForm)                     \
    X(TxyxxlrForm, xyxxlrForm)                 \
    X(TxydrForm, xydrForm)                     \
    X(TxyjfsForm, xyjfsForm)                   \
    X(TxyzxForm, xyzxForm)                     \
    X(TxyhkForm, xyhkForm)                     \
    X(TxytfForm, xytfForm)                     \
    X(TxypljfForm, xypljfForm)                 \
    X(TpljfForm, pljfForm)                     \
    X(TgjcxForm, gjcxForm)                     \
    X(TxyqjsForm, xyqjsForm)                   \
    X(TyxxysForm, yxxysForm)                   \
    X(TkcszsForm, kcszsForm)                   \
    X(TbqxxForm, bqxxForm)                     \
    X(TxtjsForm, xtjsForm)                     \
    X(TrestoreForm, restoreForm)               \
    X(TbackupForm, backupForm)                 \
    X(TselctdirectoryForm, selctdirectoryForm) \
    X(TsjqlForm, sjqlForm)                     \
    X(TsjysForm, sjysForm)                     \
    X(TysgcForm, ysgcForm)                     \
    X(TuserinfoForm, userinfoForm)             \
    X(TczszForm, czszForm)                     \
    X(TczrzForm, czrzForm)                     \
    X(TgzrysingleForm, gzrysingleForm)         \
    X(TchangemmForm, changemmForm)             \
    X(TreloginForm, reloginForm)               \
    X(TphotoForm, photoForm)                   \
    X(TsfreportForm, sfreportForm)             \
    X(TxyxxreportForm, xyxxreportForm)         \
    X(TxyjfhzreportForm, xyjfhzreportForm)     \
    X(TxyqfhzreportForm, xyqfhzreportForm)     \
    X(TzjtxForm, zjtxForm)                     \
    X(TsjtxreportForm, sjtxreportForm)         \
    X(TxyxxqkreportForm, xyxxqkreportForm)     \
    X(TxyjfWForm, xyjfWForm)                   \
    X(TxypldjForm, xypldjForm)                 \
    X(TxyskdjForm, xyskdjForm)                 \
    X(TxykctjreportForm, xykctjreportForm)     \
    X(TxyskmxreportForm, xyskmxreportForm)     \
    X(TxyskhzreportForm, xyskhzreportForm)     \
    X(TxyzjskreportForm, xyzjskreportForm)     \
    X(TmrtxForm, mrtxForm)                     \
    X(TsrfForm, srfForm)

#define KELV_DECLARE_FORM(T, g) \
    class T;                    \
    extern T* g;
KELV_FORMS(KELV_DECLARE_FORM)
#undef KELV_DECLARE_FORM

class TsplashForm;
// The splash window lives only until the first successful login.
extern TsplashForm* splashForm;

// Creates every form, hidden, in order; the login window first.
void createForms();
// Frees them in reverse order and nulls their globals.
void destroyForms();
// The created forms in creation order.
QList<QObject*> allForms();

// Hides and frees the splash window (after a successful login).
void closeSplash();
// Closes the connection and ends the event loop.
void endProgram();
