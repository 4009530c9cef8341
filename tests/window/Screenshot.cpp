// Saves a picture of the real converter window with a picture loaded through scripted dialogs,
// for the README: lumaq_screenshot <output.png>, best under xvfb-run.
#include "ScriptedDialogs.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// A sunset over hills: soft gradients and a few shapes, like a title picture.
QImage Scene() {
    // The image is drawn in full by the sky fill below, and RGB32 holds no alpha, so the saved BMP
    // has no transparency.
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 110);
    sky.setColorAt(0, QColor(40, 60, 150));
    sky.setColorAt(0.6, QColor(230, 120, 90));
    sky.setColorAt(1, QColor(250, 210, 120));
    painter.fillRect(image.rect(), sky);
    // The sun fades to alpha 0 at its 28-pixel radius, so its edge blends into the sky.
    QRadialGradient sun(150, 95, 28);
    sun.setColorAt(0, QColor(255, 250, 200));
    sun.setColorAt(1, QColor(255, 160, 60, 0));
    painter.setBrush(sun);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(150, 95), 28, 28);
    painter.setBrush(QColor(60, 110, 70));
    // Both hills extend past the image edges, so only their tops show; the second is painted over
    // the first.
    painter.drawEllipse(QRectF(-60, 95, 220, 120));
    painter.setBrush(QColor(40, 85, 55));
    painter.drawEllipse(QRectF(90, 110, 220, 110));
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    // Exit code 2 marks wrong usage, 1 any failure after that.
    if (argc != 2) {
        std::fputs("usage: lumaq_screenshot <output.png>\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaq"));
    // The temporary directory and the picture in it are removed when main returns.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("sunset.bmp"));
    if (!Scene().save(picture, "BMP")) {
        return 1;
    }
    // Declared before the form, so the dialogs outlive it.
    lumaq::ScriptedDialogs dialogs;
    lumaq::TMainForm form(dialogs);
    form.show();
    form.activateWindow();
    // Grabbing before the window is shown and active could capture an incomplete frame.
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitForWindowActive(&form)) {
        return 1;
    }
    QTest::qWait(200);
    // Queued before the click so that the open dialog answers with the sunset file.
    dialogs.openAnswers.push_back(picture);
    form.OpenButton->click();
    form.BrightnessEdit->setText(QStringLiteral("2"));
    // Gives the window time to repaint with the loaded picture and the new brightness before the
    // grab.
    QTest::qWait(200);
    return form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
