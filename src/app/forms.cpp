#include "forms.h"

#include "admin/czysz.h"
#include "admin/databackup.h"
#include "admin/datarestore.h"
#include "admin/gzrysingle.h"
#include "admin/qtsz.h"
#include "admin/selectdirecory.h"
#include "admin/sjql.h"
#include "admin/sjys.h"
#include "admin/srf.h"
#include "admin/userinfo.h"
#include "admin/ysgc.h"
#include "app/about.h"
#include "app/changemm.h"
#include "app/login.h"
#include "app/main.h"
#include "app/relogin.h"
#include "app/splash.h"
#include "attendance/mjgl.h"
#include "attendance/xypldj.h"
#include "attendance/xyskdj.h"
#include "courses/kcsz.h"
#include "courses/kcszs.h"
#include "data/kelvradm.h"
#include "fees/pljf.h"
#include "fees/sfreport.h"
#include "fees/xyjf.h"
#include "fees/xyjfhzreport.h"
#include "fees/xyjfs.h"
#include "fees/xyjfw.h"
#include "fees/xypljf.h"
#include "fees/xyqfhzreport.h"
#include "prospects/yxxy.h"
#include "prospects/yxxys.h"
#include "reminders/mrtx.h"
#include "reminders/sjtx.h"
#include "reminders/sjtxreport.h"
#include "reminders/zjtx.h"
#include "reports/xykctj.h"
#include "reports/xykctjreport.h"
#include "reports/xyqktj.h"
#include "reports/xyskhzreport.h"
#include "reports/xyskmxreport.h"
#include "reports/xysktj.h"
#include "reports/xyzjskreport.h"
#include "students/gjcx.h"
#include "fees/xytf.h"
#include "reminders/xyqj.h"
#include "reminders/xyqjs.h"
#include "students/photo.h"
#include "students/xyhk.h"
#include "students/xyjbxx.h"
#include "students/xyxxlr.h"
#include "students/xyxxqkreport.h"
#include "students/xyxxreport.h"
#include "students/xyzx.h"

#include <QApplication>
#include <functional>

#define KELV_DEFINE_FORM(T, g) T* g = nullptr;
KELV_FORMS(KELV_DEFINE_FORM)
#undef KELV_DEFINE_FORM

TsplashForm* splashForm = nullptr;

namespace {
struct Created {
    QObject* form;
    std::function<void()> clearGlobal;
};

QList<Created>& created()
{
    static QList<Created> list;
    return list;
}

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
        const Created c = list.takeLast();
        c.clearGlobal();
        delete c.form;
    }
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
