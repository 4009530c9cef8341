// A control drawn only by its paint handler.
#include "PaintBox.h"

#include <QPainter>

namespace lumaq {

// Each paint event clears the stored fill and image, emits Paint so a connected handler can call
// FillRect or DrawImage, then paints what they stored; outside a paint event these calls only
// store.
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
    // Cleared first, so a handler that sets nothing paints nothing left from an earlier event.
    m_fill = QRect();
    m_image = QImage();
    emit Paint();
    if (m_fill.isEmpty() && m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    if (!m_fill.isEmpty()) {
        painter.fillRect(m_fill, m_fillColor);
    }
    if (!m_image.isNull()) {
        painter.drawImage(m_imageAt, m_image);
    }
    // The image is released once drawn rather than held until the next paint event.
    m_image = QImage();
}

} // namespace lumaq
