// One repaint of the converter's preview, the whole conversion and the drawing, on a window shown
// offscreen with a photo-like picture loaded.
#include "tests/window/ScriptedDialogs.h"
#include "window/GroupItems.h"
#include "window/MainForm.h"
#include "window/PaintBox.h"
#include "window/RadioGroup.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

// Smooth gradients with fine ripples, so that every pixel differs from its neighbours as in a
// photo.
QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double ripple = 12 * std::sin(x * 0.7) * std::cos(y * 0.9);
            const auto channel = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
            image.setPixel(x, y,
                           qRgb(channel(x + ripple), channel(y * 1.5 - ripple),
                                channel(128 + (x - y) / 2.0 + ripple)));
        }
    }
    return image;
}

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "engine_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
}

void BM_PreviewRepaint(benchmark::State& state) {
    EnsureApplication();
    const int mode = static_cast<int>(state.range(0));
    const lumaq::ModeGeometry geometry = lumaq::GeometryOf(lumaq::ModeOfItem(mode));
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.bmp");
    if (!PhotoLike(geometry.width, geometry.height).save(path, "BMP")) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    lumaq::ScriptedDialogs dialogs;
    lumaq::TMainForm form(dialogs);
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitForWindowActive(&form)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    dialogs.openAnswers.push_back(path);
    form.OpenButton->click();
    QCoreApplication::processEvents();
    const int before = form.ConversionRuns();
    for (auto _ : state) {
        form.GBAPaintBox->repaint();
    }
    // A repaint that did not convert would time nothing worth knowing.
    if (form.ConversionRuns() - before != static_cast<int>(state.iterations()) ||
        form.GBAModeGroup->ItemIndex() != mode) {
        state.SkipWithError("a repaint did not convert");
    }
}
BENCHMARK(BM_PreviewRepaint)
    ->ArgName("mode")
    ->Arg(lumaq::ItemOf(lumaq::GbaMode::Mode3))
    ->Arg(lumaq::ItemOf(lumaq::GbaMode::Mode5))
    ->Unit(benchmark::kMicrosecond);

} // namespace
