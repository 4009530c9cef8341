// The control that shows the loaded picture unscaled at its top-left corner.
#include "window/ImageBox.h"

#include <QPainter>

namespace lumaq {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::LoadFromFile(const QString& path) {
    picture_ = LoadPicture(path);
    if (autoSize_ && picture_.width > 0 && picture_.height > 0) {
        resize(picture_.width, picture_.height);
    }
    update();
}

void ImageBox::paintEvent(QPaintEvent*) {
    if (picture_.image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_.image);
}

} // namespace lumaq
