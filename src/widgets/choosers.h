#pragma once
// File, folder and picture choices go through these functions so a test can
// answer them. An empty result means the user cancelled.
#include <QString>
#include <functional>

class QWidget;

namespace Choosers {

enum class Kind { OpenFile, SaveFile, Folder, Picture };

QString openFile(QWidget* parent, const QString& caption, const QString& filter, const QString& start = {});
QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                 const QString& suggested = {});
QString folder(QWidget* parent, const QString& caption, const QString& start = {});
QString picture(QWidget* parent, const QString& caption);

using Handler = std::function<QString(Kind, const QString& caption)>;
void setHandler(Handler handler);

} // namespace Choosers
