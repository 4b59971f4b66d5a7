#include "appsetup.h"

#include "core/money.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <ctime>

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

    // The screens were designed in 宋体 9 pt and the report headings in
    // 华文中宋; map both onto the CJK font the system ships with.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("华文中宋"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(12);
    QApplication::setFont(f);

    static QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
}

} // namespace AppSetup
