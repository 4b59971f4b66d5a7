#pragma once
// File, folder and picture choices go through these functions so a test can
// answer them. An empty result means the user cancelled.
#include <QString>
#include <functional>
#include <utility>

class QWidget;

namespace Choosers {

enum class Kind { OpenFile, SaveFile, Folder, Picture };

QString openFile(QWidget* parent, const QString& caption, const QString& filter, const QString& start = {});
// `filter` lists the file types ("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");
// chosenFilter, when given, receives the one the user chose.
QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suggested = {},
                 QString* chosenFilter = nullptr);
QString folder(QWidget* parent, const QString& caption, const QString& start = {});
QString picture(QWidget* parent, const QString& caption);

// A test's answer: the path, and for a save the file type chosen (one of
// the offered filters; empty: the first, as the dialog starts on it).
struct Answer {
    Answer(QString path = {}, QString filter = {})
        : path(std::move(path)),
          filter(std::move(filter))
    {
    }
    QString path;
    QString filter;
};
using Handler = std::function<Answer(Kind, const QString& caption)>;
void setHandler(Handler handler);

} // namespace Choosers
