// devkitadv/tools/gbafix: writes the boot logo, title, game code, maker code, version and check of
// a GBA header.
#include "PosixFile.h"
#include "cartridge_header.h"

#include <array>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int fail(const std::string& message) {
    std::cerr << "gbafix: " << message << std::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    kiln::HeaderFields fields;
    std::string error;
    const auto file = kiln::parseArguments({argv + 1, argv + argc}, fields, error);
    if (!file)
        return fail(error);

    std::string reason;
    gbakit::FileDescriptor rom(gbakit::OpenRegularFile(*file, O_RDWR, reason));
    if (!rom)
        return fail("cannot open " + *file + ": " + reason);
    std::array<std::uint8_t, kiln::kHeaderSize> header{};
    if (pread(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return fail(*file + " is shorter than the 192-byte cartridge header");
    kiln::writeHeader(header, fields);
    if (pwrite(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        !rom.Close())
        return fail("cannot write " + *file);
    return 0;
}
