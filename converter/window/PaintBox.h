// A control drawn only by its paint handler.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace lumaq {

/// `Paint` is emitted at the start of every paint, before any painter exists, so its handler may
/// show boxes and move controls; what the handler asked to draw is drawn once it has returned.
class PaintBox : public QWidget {
    Q_OBJECT

public:
    explicit PaintBox(QWidget* parent = nullptr);

    /// Fills `rect` in the box's own coordinates, right and bottom edges excluded.
    void FillRect(const QRect& rect, const QColor& color);
    /// Draws `image` unscaled with its top-left corner at `at`.
    void DrawImage(const QPoint& at, const QImage& image);

signals:
    void Paint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect fill_;
    QColor fillColor_;
    QImage image_;
    QPoint imageAt_;
};

} // namespace lumaq
