// The control that shows the loaded picture unscaled at its top-left corner.
#pragma once

#include "window/PictureLoader.h"

#include <QWidget>

namespace lumaq {

class ImageBox : public QWidget {
public:
    explicit ImageBox(QWidget* parent = nullptr);

    /// Loads by the file name's extension; on failure throws and keeps the former picture.
    void LoadFromFile(const QString& path);
    const LoadedPicture& Picture() const { return picture_; }

    /// While on, every newly loaded picture larger than 0 x 0 sizes the control to itself.
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
    bool AutoSize() const { return autoSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LoadedPicture picture_;
    bool autoSize_ = false;
};

} // namespace lumaq
