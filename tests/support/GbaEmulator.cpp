// A ROM run in mGBA's core, with no BIOS file, and the screen it shows after some frames.
#include "GbaEmulator.h"

#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/core.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace gbakit::test {
namespace {

void Silent(mLogger*, int, mLogLevel, const char*, va_list) {}

struct CoreDeleter {
    void operator()(mCore* core) const {
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
};

} // namespace

std::vector<std::uint32_t> RunRomAndCaptureScreen(const std::string& rom, int frames) {
    static mLogger quiet{Silent, nullptr};
    mLogSetDefaultLogger(&quiet);
    mCore* created = GBACoreCreate();
    if (!created || !created->init(created)) {
        throw std::runtime_error("mGBA's core did not start");
    }
    mCoreInitConfig(created, nullptr);
    const std::unique_ptr<mCore, CoreDeleter> core(created);
    unsigned width = 0;
    unsigned height = 0;
    core->desiredVideoDimensions(core.get(), &width, &height);
    if (width != GbaScreenWidth || height != GbaScreenHeight) {
        throw std::runtime_error("mGBA's screen is " + std::to_string(width) + " x " +
                                 std::to_string(height));
    }
    std::vector<std::uint32_t> screen(std::size_t{width} * height, 0);
    core->setVideoBuffer(core.get(), screen.data(), width);
    // The core reads the ROM from this memory while it runs; it outlives the run.
    VFile* image = VFileFromConstMemory(rom.data(), rom.size());
    if (!image || !core->loadROM(core.get(), image)) {
        throw std::runtime_error("mGBA refused the ROM");
    }
    core->reset(core.get());
    for (int i = 0; i < frames; ++i) {
        core->runFrame(core.get());
    }
    // The renderer's top byte is its own.
    for (std::uint32_t& pixel : screen) {
        pixel &= 0xFFFFFF;
    }
    return screen;
}

std::vector<std::uint32_t> RunRomFileAndCaptureScreen(const std::string& romPath, int frames) {
    std::ifstream in(romPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the ROM " + romPath);
    }
    const std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return RunRomAndCaptureScreen(rom, frames);
}

} // namespace gbakit::test
