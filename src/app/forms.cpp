/*
 * Defines the global form pointers and governs the lifetime of the forms behind them. KELV_FORMS
 * is expanded here once to define the globals as null and once to create the forms, so both follow
 * one list. created() records the forms for listing and for teardown; the splash window stays
 * outside that record and is freed by closeSplash(). The forms are widgets, so they have to be
 * created and destroyed while the QApplication exists.
 */
#include "forms.h"

#include "screens/admin/czrz.h"
#include "screens/admin/czysz.h"
#include "screens/admin/databackup.h"
#include "screens/admin/datarestore.h"
#include "screens/admin/gzrysingle.h"
#include "screens/admin/qtsz.h"
#include "screens/admin/selectdirecory.h"
#include "screens/admin/sjql.h"
#include "screens/admin/sjys.h"
#include "screens/admin/srf.h"
#include "screens/admin/userinfo.h"
#include "screens/admin/ysgc.h"
#include "app/about.h"
#include "app/changemm.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "app/splash.h"
#include "screens/attendance/mjgl.h"
#include "screens/attendance/xypldj.h"
#include "screens/attendance/xyskdj.h"
#include "screens/courses/kcsz.h"
#include "screens/courses/kcszs.h"
#include "data/kelvradm.h"
#include "screens/fees/pljf.h"
#include "screens/fees/sfreport.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xyjfhzreport.h"
#include "screens/fees/xyjfs.h"
#include "screens/fees/xyjfw.h"
#include "screens/fees/xypljf.h"
#include "screens/fees/xyqfhzreport.h"
#include "screens/prospects/yxxy.h"
#include "screens/prospects/yxxys.h"
#include "screens/reminders/mrtx.h"
#include "screens/reminders/sjtx.h"
#include "screens/reminders/sjtxreport.h"
#include "screens/reminders/zjtx.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xykctjreport.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xyskhzreport.h"
#include "screens/reports/xyskmxreport.h"
#include "screens/reports/xysktj.h"
#include "screens/reports/xyzjskreport.h"
#include "screens/students/gjcx.h"
#include "screens/fees/xytf.h"
#include "screens/reminders/xyqj.h"
#include "screens/reminders/xyqjs.h"
#include "screens/students/photo.h"
#include "screens/students/xydr.h"
#include "screens/students/xyhk.h"
#include "screens/students/xyjbxx.h"
#include "screens/students/xyxxlr.h"
#include "screens/students/xyxxqkreport.h"
#include "screens/students/xyxxreport.h"
#include "screens/students/xyzx.h"

#include <QApplication>
#include <functional>

#define KELV_DEFINE_FORM(T, g) T* g = nullptr;
KELV_FORMS(KELV_DEFINE_FORM)
#undef KELV_DEFINE_FORM

TsplashForm* splashForm = nullptr;

namespace {
// form is a plain QObject so that one list can hold unrelated classes; clearGlobal keeps hold of
// the typed global, which that pointer could not reset.
struct Created {
    QObject* form;
    std::function<void()> clearGlobal;
};

QList<Created>& created()
{
    static QList<Created> list;
    return list;
}

// T is deduced from the global. The global is set after the constructor returns, so a form that
// reads a later form's global while being built finds null. The lambda's reference is bound to the
// global itself and outlives this call.
template <class T>
void make(T*& global)
{
    global = new T;
    created().append({global, [&global] { global = nullptr; }});
}
} // namespace

void createForms()
{
#define KELV_MAKE_FORM(T, g) make(g);
    KELV_FORMS(KELV_MAKE_FORM)
#undef KELV_MAKE_FORM
}

void destroyForms()
{
    auto& list = created();
    while (!list.isEmpty()) {
        // The entry leaves the list and its global turns null before the delete, so a destructor
        // that looks there does not meet a half-destroyed form. Forms made as A, B, C go as C, B,
        // A.
        const Created c = list.takeLast();
        c.clearGlobal();
        delete c.form;
    }
    // The splash is still there if no login succeeded; otherwise its pointer is null and this does
    // nothing.
    closeSplash();
}

QList<QObject*> allForms()
{
    QList<QObject*> out;
    for (const Created& c : std::as_const(created()))
        out.append(c.form);
    return out;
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
