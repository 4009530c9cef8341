// Speed of lumaqc as a build runs it: the real process from start to exit, for one PNG to C source
// beside the start of an empty program, and for batches of 1,000 PNG frames in one invocation.
#include "picture/PngWriter.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int BatchSize = 1000;

// A photo-like frame as PNG: smooth gradients with grain, shifted a little from frame to frame.
void WriteFrame(int number, const std::string& path) {
    std::vector<std::uint8_t> rgb;
    std::mt19937 grain(static_cast<unsigned>(number));
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const double fx = (x + number) / 240.0, fy = y / 160.0;
            const int noise = static_cast<int>(grain() % 13) - 6;
            const auto channel = [noise](double v) {
                return std::clamp(static_cast<int>(v) + noise, 0, 255);
            };
            rgb.push_back(std::uint8_t(channel(110 + 90 * std::sin(6.0 * fx + 2.0 * fy))));
            rgb.push_back(std::uint8_t(channel(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy))));
            rgb.push_back(std::uint8_t(channel(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy))));
        }
    }
    const std::vector<std::uint8_t> png = lumaq::EncodePng(240, 160, rgb);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

/// Runs lumaqc with `arguments` and waits for it; false unless it exits with status 0.
bool RunProgram(const char* program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunLumaqc(const std::vector<std::string>& arguments) {
    return RunProgram(LUMAQC_PATH, arguments);
}

// What any program costs to start and end on this machine: the floor under lumaqc's single run.
void EmptyProgramStart(benchmark::State& state) {
    for (auto _ : state) {
        if (!RunProgram(EMPTY_PROGRAM_PATH, {})) {
            state.SkipWithError("the empty program failed");
            break;
        }
    }
}

void LumaqcOnePngToC(benchmark::State& state) {
    gbakit::test::TempFolder folder;
    const std::string input = folder.File("title.png");
    const std::string output = folder.File("title.c");
    WriteFrame(0, input);
    for (auto _ : state) {
        if (!RunLumaqc({"-o", output, input})) {
            state.SkipWithError("lumaqc failed");
            break;
        }
    }
}

void LumaqcBatch(benchmark::State& state, std::vector<std::string> arguments) {
    gbakit::test::TempFolder folder;
    arguments.insert(arguments.end(), {"-o", folder.File("out") + "/"});
    for (int number = 0; number < BatchSize; ++number) {
        arguments.push_back(folder.File("frame" + std::to_string(number) + ".png"));
        WriteFrame(number, arguments.back());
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

BENCHMARK(EmptyProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LumaqcOnePngToC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LumaqcBatch, Of1000PngsToC, {"-f", "c"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(LumaqcBatch, Of1000PngsToLz77Assembler, {"-f", "s", "-z", "lz77"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
