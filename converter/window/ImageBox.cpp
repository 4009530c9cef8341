// The control that shows the loaded picture unscaled at its top-left corner.
#include "ImageBox.h"

#include <QPainter>

namespace lumaq {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::LoadFromFile(const QString& path) {
    m_picture = LoadPicture(path);
    if (m_autoSize && m_picture.width > 0 && m_picture.height > 0) {
        resize(m_picture.width, m_picture.height);
    }
    update();
}

void ImageBox::paintEvent(QPaintEvent*) {
    if (m_picture.image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture.image);
}

} // namespace lumaq
