#include "appsetup.h"

#include "core/money.h"
#include "widgets/focusring.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <ctime>

namespace {

// The first installed of the CJK faces this system is tried with; the
// default font when none is (its Chinese then comes from fallbacks).
QString chineseFace()
{
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char16_t* name :
         {u"Noto Sans CJK SC", u"WenQuanYi Micro Hei", u"Source Han Sans SC", u"Noto Serif CJK SC", u"AR PL UMing CN"}) {
        const QString face = QString::fromUtf16(name);
        if (installed.contains(face))
            return face;
    }
    return installed.isEmpty() ? QFont().family() : installed.first();
}

} // namespace

namespace AppSetup {

void prepare()
{
    QApplication::setApplicationName(QStringLiteral("朔岚培训学校管理系统"));
    QApplication::setApplicationDisplayName(QString());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    qRegisterMetaType<Money>();
#ifdef Q_OS_UNIX
    // Without TZ the C library reads /etc/localtime again for every local
    // time it works out, which is every date of every row read; with TZ
    // naming the same zone it reads it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif

#ifdef Q_OS_LINUX
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it works out, one for every date read from the file; naming the
    // file once keeps the same zone without that.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
#endif

    // The screens were designed in 宋体 9 pt (12 px at 96 dpi) and the report
    // headings in 华文中宋: one CJK font of this system, chosen here once,
    // stands for 宋体 everywhere, so every window and control shows it.
    const QString face = chineseFace();
    QFont::insertSubstitution(QStringLiteral("宋体"), face);
    QFont::insertSubstitutions(QStringLiteral("华文中宋"), {QStringLiteral("Noto Serif CJK SC"), face});
    QFont f(face);
    f.setPixelSize(12);
    QApplication::setFont(f);
    FocusRingStyle::install();

    static QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
}

} // namespace AppSetup
