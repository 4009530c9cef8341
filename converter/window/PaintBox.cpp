// A control drawn only by its paint handler.
#include "PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumaq {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole box itself, so Qt need not paint what lies beneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::FillRect(const QRect& rect, const QColor& color) {
    m_fill = rect;
    m_fillColor = color;
}

void PaintBox::DrawImage(const QPoint& at, const QImage& image) {
    m_imageAt = at;
    m_image = image;
}

void PaintBox::paintEvent(QPaintEvent* event) {
    m_fill = QRect();
    m_image = QImage();
    emit Paint();
    QPainter painter(this);
    // What the handler leaves undrawn shows the window's background, as under a transparent box.
    QRegion bare = event->region();
    if (!m_image.isNull()) {
        bare -= QRect(m_imageAt, m_image.size());
    }
    for (const QRect& rect : bare) {
        painter.fillRect(rect, palette().color(QPalette::Window));
    }
    if (!m_fill.isEmpty()) {
        painter.fillRect(m_fill, m_fillColor);
    }
    if (!m_image.isNull()) {
        painter.drawImage(m_imageAt, m_image);
    }
    m_image = QImage();
}

} // namespace lumaq
