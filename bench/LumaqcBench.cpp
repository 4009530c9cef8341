// Speed of lumaqc as a build runs it: the real process from start to exit, for one PNG to C source
// and for a batch of 1,000 PNG frames in one invocation.
#include "TempFolder.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int BatchSize = 1000;

// A photo-like frame: smooth gradients with grain, shifted a little from frame to frame.
QImage Frame(int number) {
    QImage image(240, 160, QImage::Format_RGB32);
    std::mt19937 grain(static_cast<unsigned>(number));
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const double fx = (x + number) / 240.0, fy = y / 160.0;
            const int noise = static_cast<int>(grain() % 13) - 6;
            const auto channel = [noise](double v) {
                return std::clamp(static_cast<int>(v) + noise, 0, 255);
            };
            image.setPixel(x, y,
                           qRgb(channel(110 + 90 * std::sin(6.0 * fx + 2.0 * fy)),
                                channel(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy)),
                                channel(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy))));
        }
    }
    return image;
}

/// Runs lumaqc with `arguments` and waits for it; false unless it exits with status 0.
bool RunLumaqc(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "lumaqc");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, LUMAQC_PATH, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void LumaqcOnePngToC(benchmark::State& state) {
    gbakit::test::TempFolder folder;
    const std::string input = folder.File("title.png");
    const std::string output = folder.File("title.c");
    Frame(0).save(QString::fromStdString(input));
    for (auto _ : state) {
        if (!RunLumaqc({"-o", output, input})) {
            state.SkipWithError("lumaqc failed");
            break;
        }
    }
}

void LumaqcBatchOf1000Pngs(benchmark::State& state) {
    gbakit::test::TempFolder folder;
    std::vector<std::string> arguments = {"-f", "c", "-o", folder.File("out") + "/"};
    for (int number = 0; number < BatchSize; ++number) {
        arguments.push_back(folder.File("frame" + std::to_string(number) + ".png"));
        Frame(number).save(QString::fromStdString(arguments.back()));
    }
    for (auto _ : state) {
        if (!RunLumaqc(arguments)) {
            state.SkipWithError("lumaqc failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
}

} // namespace

BENCHMARK(LumaqcOnePngToC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LumaqcBatchOf1000Pngs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
