// A control drawn only by its paint handler.
#include "PaintBox.h"

#include <QPainter>

namespace lumaq {

// Not opaque: what the handler leaves undrawn shows the group box beneath, as under a
// transparent control, so an empty preview looks like the empty picture box.
PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::FillRect(const QRect& rect, const QColor& color) {
    m_fill = rect;
    m_fillColor = color;
}

void PaintBox::DrawImage(const QPoint& at, const QImage& image) {
    m_imageAt = at;
    m_image = image;
}

void PaintBox::paintEvent(QPaintEvent*) {
    m_fill = QRect();
    m_image = QImage();
    emit Paint();
    QPainter painter(this);
    if (!m_fill.isEmpty()) {
        painter.fillRect(m_fill, m_fillColor);
    }
    if (!m_image.isNull()) {
        painter.drawImage(m_imageAt, m_image);
    }
    m_image = QImage();
}

} // namespace lumaq
