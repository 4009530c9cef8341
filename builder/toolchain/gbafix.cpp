// devkitadv/tools/gbafix: writes title, game code, maker code, version and check of a GBA header.
#include "cartridge_header.h"

#include <array>
#include <fstream>
#include <iostream>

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

    std::fstream rom(*file, std::ios::in | std::ios::out | std::ios::binary);
    if (!rom)
        return fail("cannot open " + *file);
    std::array<std::uint8_t, kiln::kHeaderSize> header{};
    if (!rom.read(reinterpret_cast<char*>(header.data()), header.size()))
        return fail(*file + " is shorter than the 192-byte cartridge header");
    kiln::writeHeader(header, fields);
    rom.seekp(0);
    if (!rom.write(reinterpret_cast<const char*>(header.data()), header.size()) || !rom.flush())
        return fail("cannot write " + *file);
    return 0;
}
