// The GBA cartridge header that gbafix writes: boot logo, fields and their complement check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiln {

/// The header occupies bytes 0x00..0xBF of a ROM.
constexpr std::size_t HeaderSize = 0xC0;
/// The console's boot program starts a cartridge only when these bytes equal its own logo.
constexpr std::size_t LogoOffset = 0x04;
constexpr std::size_t LogoLength = 156;
constexpr std::size_t TitleOffset = 0xA0;     ///< 12 bytes, zero-padded
constexpr std::size_t GameCodeOffset = 0xAC;  ///< 4 bytes, zero-padded
constexpr std::size_t MakerCodeOffset = 0xB0; ///< 2 bytes
constexpr std::size_t FixedOffset = 0xB2;     ///< always 0x96
constexpr std::size_t VersionOffset = 0xBC;
constexpr std::size_t ComplementOffset = 0xBD;
constexpr std::size_t DeviceTypeOffset = 0xB4; ///< bit 7: the debugging handler's entry
constexpr std::size_t DebugOffset = 0x9C;      ///< the logo byte whose bits 2 and 7 unlock it
constexpr std::uint8_t FixedValue = 0x96;
constexpr std::uint8_t DebugEnabled = 0xA5;
/// The cartridge's address space: no ROM is padded beyond it.
constexpr std::uint64_t LargestRom = 32u * 1024 * 1024;
constexpr std::size_t TitleLength = 12;
constexpr std::size_t GameCodeLength = 4;
constexpr std::size_t MakerCodeLength = 2;

struct HeaderFields {
    std::optional<std::string> title;    ///< at most 12 characters
    std::optional<std::string> gameCode; ///< at most 4 characters
    std::string makerCode = "00";        ///< exactly 2 characters
    std::optional<int> version;          ///< [0..255]
    /// The debugging handler's entry point [0..1], which also unlocks it; unset: left alone.
    std::optional<int> debugEntry;
    bool padToPowerOfTwo = false; ///< the file grows with 0xFF bytes to a power of two
};

/// Parses gbafix's arguments: FILE and -tTITLE, -cCODE, -mMAKER, -vN in any order. Returns the
/// file name, or nothing with `error` set to a one-line reason.
std::optional<std::string> ParseArguments(const std::vector<std::string>& arguments,
                                          HeaderFields& fields, std::string& error);

/// The size a ROM of `size` bytes is padded to: the next power of two, or `size` itself when it is
/// one; 0 when that lies beyond `LargestRom`.
std::uint64_t PaddedSize(std::uint64_t size);

/// −(0x19 + the sum of bytes 0xA0..0xBC) modulo 256; `header` holds at least HeaderSize bytes.
std::uint8_t HeaderComplement(std::span<const std::uint8_t> header);

/// Writes the boot logo, the fields, the fixed byte and then the complement into `header`
/// (HeaderSize bytes); nothing else changes.
void WriteHeader(std::span<std::uint8_t> header, const HeaderFields& fields);

} // namespace kiln
