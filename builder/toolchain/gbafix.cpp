// devkitadv/tools/gbafix: writes the boot logo, title, game code, maker code, version and check of
// a GBA header.
#include "CartridgeHeader.h"
#include "PosixFile.h"

#include <algorithm>
#include <array>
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
    const std::uint64_t padded = fields.padToPowerOfTwo ? kiln::PaddedSize(size) : size;
    if (padded == 0)
        return Fail(*file + " is too large to pad: a cartridge holds at most 32 MiB");
    std::array<std::uint8_t, kiln::HeaderSize> header{};
    if (pread(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return Fail(*file + " is shorter than the 192-byte cartridge header");
    kiln::WriteHeader(header, fields);
    if (pwrite(rom.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        !Pad(rom.Get(), size, padded) || !rom.Close())
        return Fail("cannot write " + *file);
    return 0;
}
