/*
 * Decodes a picture file into a label that fills the window without margins, then fixes the window
 * to the picture's size. Show the window only after prepare returned true; on failure the earlier
 * picture and size stay.
 */
#include "screens/students/photo.h"

#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QFileInfo>
#include <QImageReader>
#include <QVBoxLayout>

TphotoForm::TphotoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("photoForm"));
    setWindowTitle(QStringLiteral("查看照片"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Image1);
    Modal::keepsItsPlace(this); // placed by its picture in prepare
}

bool TphotoForm::exists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool TphotoForm::prepare(const QString& path, const QWidget* over)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright and
    // its size below is the turned one.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        Messages::error(QStringLiteral("照片文件无法显示（%1）：%2").arg(reader.errorString(), path));
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    // The inner area is the picture's size: shown unscaled.
    setFixedSize(picture.size());
    // A 400 x 300 picture with a 1000 x 700 over goes to (300, 200). A side that doesn't fit
    // starts at 0, and without over both do.
    const QSize room = over ? over->size() : picture.size();
    move(picture.width() < room.width() ? (room.width() - picture.width()) / 2 : 0,
         picture.height() < room.height() ? (room.height() - picture.height()) / 2 : 0);
    return true;
}
