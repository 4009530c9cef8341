// The GBA cartridge header: gbafix's options, the boot logo, the fields and the complement.
#include "builder/toolchain/CartridgeHeader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>

namespace kiln {
namespace {

// The boot logo of the GBA's boot program, from gba-boot-logo.bin at build time.
constexpr std::uint8_t BootLogoBytes[] = {
#include "gba_boot_logo.inc"
};
static_assert(sizeof BootLogoBytes == LogoLength);

bool ParseNumber(const std::string& text, int largest, int& number) {
    const auto end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && number >= 0 && number <= largest;
}

// The version as devkitPro's gbafix reads it, with strtoul(…, 0): the leading number, decimal,
// 0x hexadecimal or 0 octal, whatever follows it ("-r1.0" in real Makefiles is 1).
bool ParseLeadingNumber(const std::string& text, int largest, int& number) {
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 0);
    if (errno != 0 || value > static_cast<unsigned long>(largest))
        return false;
    number = static_cast<int>(value);
    return true;
}

void WriteText(std::span<std::uint8_t> header, std::size_t offset, std::size_t length,
               const std::string& text) {
    std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(offset), length, std::uint8_t{0});
    std::copy(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

std::optional<std::string> ParseArguments(const std::vector<std::string>& arguments,
                                          HeaderFields& fields, std::string& error) {
    std::optional<std::string> file;
    for (const std::string& argument : arguments) {
        const std::string value = argument.size() > 2 ? argument.substr(2) : std::string();
        if (argument.starts_with("-t") && value.size() <= TitleLength) {
            fields.title = value;
        } else if (argument.starts_with("-c") && value.size() <= GameCodeLength) {
            fields.gameCode = value;
        } else if (argument.starts_with("-m") && value.size() == MakerCodeLength) {
            fields.makerCode = value;
        } else if (argument.starts_with("-v") || argument.starts_with("-r")) {
            int version = 0;
            if (!ParseLeadingNumber(value, 255, version)) {
                error = "the version must be a number from 0 to 255: " + argument;
                return std::nullopt;
            }
            fields.version = version;
        } else if (argument.starts_with("-d")) {
            int entry = 0;
            if (!ParseNumber(value, 1, entry)) {
                error = "the debugging entry must be 0 or 1: " + argument;
                return std::nullopt;
            }
            fields.debugEntry = entry;
        } else if (argument == "-p") {
            fields.padToPowerOfTwo = true;
        } else if (argument.starts_with("-")) {
            error =
                "unknown or too long option (titles hold 12 characters, game codes 4, maker codes "
                "2): " +
                argument;
            return std::nullopt;
        } else if (!file) {
            file = argument;
        } else {
            error = "only one file may be given: " + argument;
            return std::nullopt;
        }
    }
    if (!file)
        error = "usage: gbafix FILE [-tTITLE] [-cCODE] [-mMAKER] [-rVERSION] [-dENTRY] [-p]";
    return file;
}

std::uint64_t PaddedSize(std::uint64_t size) {
    const std::uint64_t padded = std::bit_ceil(size);
    return padded <= LargestRom ? padded : 0;
}

std::uint8_t HeaderComplement(std::span<const std::uint8_t> header) {
    unsigned sum = 0x19;
    for (std::size_t i = TitleOffset; i <= VersionOffset; ++i)
        sum += header[i];
    return static_cast<std::uint8_t>(0u - sum);
}

void WriteHeader(std::span<std::uint8_t> header, const HeaderFields& fields) {
    std::copy(std::begin(BootLogoBytes), std::end(BootLogoBytes),
              header.begin() + static_cast<std::ptrdiff_t>(LogoOffset));
    if (fields.debugEntry) {
        header[DebugOffset] = DebugEnabled;
        header[DeviceTypeOffset] = static_cast<std::uint8_t>(*fields.debugEntry << 7);
    }
    if (fields.title)
        WriteText(header, TitleOffset, TitleLength, *fields.title);
    if (fields.gameCode)
        WriteText(header, GameCodeOffset, GameCodeLength, *fields.gameCode);
    WriteText(header, MakerCodeOffset, MakerCodeLength, fields.makerCode);
    header[FixedOffset] = FixedValue;
    if (fields.version)
        header[VersionOffset] = static_cast<std::uint8_t>(*fields.version);
    header[ComplementOffset] = HeaderComplement(header);
}

} // namespace kiln
