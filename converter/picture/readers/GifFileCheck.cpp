// The check of a GIF file's block structure.
#include "picture/readers/GifFileCheck.h"

#include <cstddef>
#include <cstring>

namespace lumaq {
namespace {

constexpr std::size_t HeaderSize = 13;    // signature, screen size, flags, background, aspect
constexpr std::size_t DescriptorSize = 9; // position, size, flags of an image
constexpr std::uint8_t ColorTableFlag = 0x80;
constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t ImageSeparator = 0x2C;

std::size_t ColorTableSize(std::uint8_t flags) {
    return (flags & ColorTableFlag) != 0 ? 3u << ((flags & 7) + 1) : 0;
}

// Moves `at` past a chain of data sub-blocks and its empty terminator; false when the chain runs
// off the end of the file.
bool SkipSubBlocks(std::span<const std::uint8_t> file, std::size_t& at) {
    while (at < file.size()) {
        const std::size_t length = file[at++];
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

} // namespace

bool IsCompleteGifFile(std::span<const std::uint8_t> file) {
    if (file.size() < HeaderSize ||
        (std::memcmp(file.data(), "GIF87a", 6) != 0 && std::memcmp(file.data(), "GIF89a", 6) != 0))
        return false;
    std::size_t at = HeaderSize + ColorTableSize(file[10]);
    while (at < file.size()) {
        const std::uint8_t block = file[at++];
        if (block == ExtensionIntroducer) {
            ++at; // the label
            if (!SkipSubBlocks(file, at))
                return false;
        } else if (block == ImageSeparator) {
            if (at + DescriptorSize > file.size())
                return false;
            at += DescriptorSize + ColorTableSize(file[at + DescriptorSize - 1]);
            ++at; // the smallest code size of the compressed data
            return SkipSubBlocks(file, at);
        } else {
            return false; // the trailer, or no block at all, before any image
        }
    }
    return false;
}

} // namespace lumaq
