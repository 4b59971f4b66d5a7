#pragma once
// 查看照片: a student's picture at its own size, read from the file whose
// path the student's row keeps.
#include <QDialog>
#include <QLabel>

class TphotoForm : public QDialog {
    Q_OBJECT
public:
    explicit TphotoForm(QWidget* parent = nullptr);

    QLabel* Image1;

    // Loads the picture and sizes and places the window over `over` (the
    // main window): centred, or at the screen's edge when the picture is
    // larger. False, with a message, when the file isn't a picture that can
    // be read.
    bool prepare(const QString& path, const QWidget* over);
    // A photo can be shown only from a path to a file that is there.
    static bool exists(const QString& path);
};
