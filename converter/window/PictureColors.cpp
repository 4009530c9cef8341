// The converted preview as a Qt picture.
#include "window/PictureColors.h"

#include "engine/GbaFormats.h"

namespace lumaq {

QImage PreviewImage(const ConversionWorkspace& ws) {
    QImage preview(ws.GBAWidth, ws.GBAHeight, QImage::Format_RGB32);
    for (int y = 0; y < ws.GBAHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(preview.scanLine(y));
        for (int x = 0; x < ws.GBAWidth; ++x)
            line[x] = ToQRgb(ws.PreviewPixels[CellIndex(x, y)]);
    }
    return preview;
}

} // namespace lumaq
