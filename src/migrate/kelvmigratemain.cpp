// kelv-migrate: copies a school's database between a file and a server.
#include "migrate/migrate.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelv-migrate"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return Migrate::run(app.arguments(), out, err);
}
