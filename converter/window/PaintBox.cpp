// A control drawn only by its paint handler.
#include "window/PaintBox.h"

#include <QPainter>

namespace lumaq {

// Not opaque: what the handler leaves undrawn shows the group box beneath, as under a
// transparent control, so an empty preview looks like the empty picture box.
PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::FillRect(const QRect& rect, const QColor& color) {
    fill_ = rect;
    fillColor_ = color;
}

void PaintBox::DrawImage(const QPoint& at, const QImage& image) {
    imageAt_ = at;
    image_ = image;
}

void PaintBox::paintEvent(QPaintEvent*) {
    fill_ = QRect();
    image_ = QImage();
    emit Paint();
    QPainter painter(this);
    if (!fill_.isEmpty()) {
        painter.fillRect(fill_, fillColor_);
    }
    if (!image_.isNull()) {
        painter.drawImage(imageAt_, image_);
    }
    image_ = QImage();
}

} // namespace lumaq
