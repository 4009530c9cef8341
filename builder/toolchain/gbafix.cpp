// devkitadv/tools/gbafix: writes the boot logo, title, game code, maker code, version and check of
// a GBA header.
#include "builder/toolchain/CartridgeHeader.h"
#include "platform/PosixFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int Fail(const std::string& message) {
    std::cerr << "gbafix: " << message << std::endl;
    return 1;
}

// Appends 0xFF bytes from `size` to `padded`; on a failed write the file is cut back to `size`.
bool Pad(int fd, std::uint64_t size, std::uint64_t padded) {
    std::vector<char> fill(64 * 1024, '\xFF');
    for (std::uint64_t at = size; at < padded;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(fill.size(), padded - at));
        const ssize_t written = pwrite(fd, fill.data(), count, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Failing that too leaves nothing better to do: the write's failure is reported.
            [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(size));
            return false;
        }
        at += static_cast<std::uint64_t>(written);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    kiln::HeaderFields fields;
    std::string error;
    const auto file = kiln::ParseArguments({argv + 1, argv + argc}, fields, error);
    if (!file)
        return Fail(error);

    std::string reason;
    gbakit::FileDescriptor rom(gbakit::OpenRegularFile(*file, O_RDWR, reason));
    if (!rom)
        return Fail("cannot open " + *file + ": " + reason);
    struct stat status {};
    if (fstat(rom.Get(), &status) != 0)
        return Fail("cannot read " + *file);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size < kiln::HeaderSize)
        return Fail(*file + " is too small to be a ROM: shorter than the " +
                    std::to_string(kiln::HeaderSize) + "-byte cartridge header");
    // A size that is a power of two already needs no padding, however large.
    const bool pad = fields.padToPowerOfTwo && !std::has_single_bit(size);
    const std::uint64_t padded = pad ? kiln::PaddedSize(size) : size;
    if (padded == 0)
        return Fail(*file + " is too large to pad: a cartridge holds at most " +
                    std::to_string(kiln::LargestRom >> 20) + " MiB");
    if (size > kiln::LargestRom)
        std::cerr << "gbafix: warning: " << *file << " is " << (size >> 20)
                  << " MiB, more than the " << (kiln::LargestRom >> 20) << " MiB a cartridge holds"
                  << std::endl;
    std::array<std::uint8_t, kiln::HeaderSize> header{};
    if (pread(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return Fail("cannot read " + *file);
    const std::array<std::uint8_t, kiln::HeaderSize> original = header;
    kiln::WriteHeader(header, fields);
    // Padding first, as it is what a full disk refuses: the header is rewritten only once the
    // padding is in place, and a header that cannot be written takes the padding back, so the
    // file ends with both or neither.
    if (!Pad(rom.Get(), size, padded))
        return Fail("cannot write " + *file);
    if (pwrite(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
        [[maybe_unused]] const ssize_t restored =
            pwrite(rom.Get(), original.data(), original.size(), 0);
        [[maybe_unused]] const int cut = ftruncate(rom.Get(), static_cast<off_t>(size));
        return Fail("cannot write " + *file);
    }
    if (!rom.Close())
        return Fail("cannot write " + *file);
    return 0;
}
