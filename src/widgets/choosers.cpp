/*
 * Answers each request for a path from one shared handler when that is set, and otherwise from
 * Qt's own file dialog. The choosers look the handler up on every call, so setting or clearing it
 * affects the next choice.
 */
#include "widgets/choosers.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace {
Choosers::Handler& handler()
{
    // Built on first use, so a call during another file's static initialisation still finds it
    // constructed.
    static Choosers::Handler h;
    return h;
}
} // namespace

namespace Choosers {

QString openFile(QWidget* parent, const QString& caption, const QString& filter, const QString& start)
{
    if (handler())
        return handler()(Kind::OpenFile, caption).path;
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suggested,
                 QString* chosenFilter)
{
    if (handler()) {
        const Answer a = handler()(Kind::SaveFile, caption);
        // For "A (*.a);;B (*.b)" an answer without a filter yields "A (*.a)"; this is written even
        // when the path is empty.
        if (chosenFilter)
            *chosenFilter = a.filter.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : a.filter;
        return a.path;
    }
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, chosenFilter);
}

QString folder(QWidget* parent, const QString& caption, const QString& start)
{
    if (handler())
        return handler()(Kind::Folder, caption).path;
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

QString picture(QWidget* parent, const QString& caption)
{
    if (handler())
        return handler()(Kind::Picture, caption).path;
    // Every picture type the loader reads, starting in the documents folder.
    QStringList patterns;
    // Joined with spaces into a single filter, as in "(*.bmp *.png)", so all the types show
    // together.
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QFileDialog::getOpenFileName(parent, caption,
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                        QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
}

// An empty Handler tests false, so passing {} brings the dialogs back.
void setHandler(Handler h) { handler() = std::move(h); }

} // namespace Choosers
