// PNG files through libspng: indexed ones with their palette, the others as RGBA.
#include "picture/readers/PngReader.h"

#include "picture/readers/ReaderSupport.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace lumaq {
namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

constexpr std::uint8_t IndexedColor = 3;
constexpr const char* NoMemory = "not enough memory to read the picture";

// libspng tells a failed allocation inside zlib as a damaged stream ("IDAT stream error"): its
// allocations go through these, which note the failure for this thread's read.
thread_local bool allocationFailed = false;

void* Noted(void* block, std::size_t size) {
    if (block == nullptr && size != 0)
        allocationFailed = true;
    return block;
}
void* Allocate(std::size_t size) {
    return Noted(std::malloc(size), size);
}
void* Reallocate(void* block, std::size_t size) {
    return Noted(std::realloc(block, size), size);
}
void* AllocateZeroed(std::size_t count, std::size_t size) {
    return Noted(std::calloc(count, size), count * size);
}
void Release(void* block) {
    std::free(block);
}

void Check(int result) {
    if (result == 0)
        return;
    if (allocationFailed || result == SPNG_EMEM)
        throw Exception(NoMemory);
    if (result == SPNG_IO_EOF || result == SPNG_EOF)
        throw Exception(EndsEarly);
    throw Exception(spng_strerror(result));
}

// For a chunk the file need not have.
void CheckOptional(int result) {
    if (result != SPNG_ECHUNKAVAIL)
        Check(result);
}

// Unpacks indices of 1, 2, 4 or 8 bits.
void UnpackIndices(const std::vector<std::uint8_t>& packed, int depth, Picture& picture) {
    const auto width = static_cast<std::size_t>(picture.width);
    const std::size_t rowBytes = (width * static_cast<std::size_t>(depth) + 7) / 8;
    picture.indices.resize(PixelCount(picture));
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* row = packed.data() + y * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            picture.indices[y * width + x] = PackedIndex(row, x, depth);
        }
    }
}

void DecodeIndexed(spng_ctx* ctx, const spng_ihdr& ihdr, Picture& picture) {
    spng_plte plte{};
    Check(spng_get_plte(ctx, &plte));
    spng_trns trns{};
    const int hasTrns = spng_get_trns(ctx, &trns);
    CheckOptional(hasTrns);
    const std::uint32_t alphas = hasTrns == 0 ? trns.n_type3_entries : 0;
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
        const spng_plte_entry& e = plte.entries[i];
        picture.palette.push_back(
            PaletteEntry(e.red, e.green, e.blue, i < alphas ? trns.type3_alpha[i] : 255));
    }

    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size));
    if (ihdr.bit_depth == 8 && size == PixelCount(picture)) {
        // A byte a pixel and rows without padding: the decoded image is the indices themselves,
        // and a large sheet holds no second copy of them.
        picture.indices.resize(size);
        Check(spng_decode_image(ctx, picture.indices.data(), size, SPNG_FMT_PNG, 0));
    } else {
        std::vector<std::uint8_t> packed(size);
        Check(spng_decode_image(ctx, packed.data(), size, SPNG_FMT_PNG, 0));
        UnpackIndices(packed, ihdr.bit_depth, picture);
    }
    picture.indexBits = ihdr.bit_depth;

    picture.rgba.resize(PixelCount(picture) * 4);
    std::uint8_t* out = picture.rgba.data();
    for (const std::uint8_t index : picture.indices) {
        if (index >= picture.palette.size())
            throw Exception("a pixel's palette index lies past the palette");
        PutEntry(out, picture.palette[index]);
        out += 4;
    }
}

void DecodeDirect(spng_ctx* ctx, const spng_ihdr& ihdr, Picture& picture) {
    if (ihdr.bit_depth != 16) {
        std::size_t size = 0;
        Check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size));
        picture.rgba.resize(size);
        Check(spng_decode_image(ctx, picture.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
        return;
    }
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &size));
    std::vector<std::uint16_t> wide(size / 2);
    Check(spng_decode_image(ctx, wide.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS));
    picture.rgba.resize(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i)
        picture.rgba[i] = ScaleSample(wide[i], 65535);
}

// Text, colour profiles, suggested palettes and Exif data never change a pixel we read, and a
// compressed one can unpack to gigabytes from a small file, while libspng keeps and unpacks every
// one it meets: the file is handed over without them. Empty when the file has none, so that
// the common file is not copied. Whatever does not parse as chunks is left to libspng.
std::vector<std::uint8_t> WithoutMetadata(std::span<const std::uint8_t> file) {
    constexpr std::size_t Signature = 8, Framing = 12; // length, type and CRC around the data
    static constexpr const char* Skipped[] = {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf"};
    const auto skipped = [](const std::uint8_t* type) {
        return std::any_of(std::begin(Skipped), std::end(Skipped),
                           [&](const char* name) { return std::memcmp(type, name, 4) == 0; });
    };
    std::vector<std::uint8_t> kept;
    std::size_t copiedUpTo = 0;
    for (std::size_t at = Signature; at + Framing <= file.size();) {
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (length > file.size() - at - Framing)
            break;
        const std::size_t next = at + Framing + length;
        if (skipped(file.data() + at + 4)) {
            kept.insert(kept.end(), file.begin() + std::ptrdiff_t(copiedUpTo),
                        file.begin() + std::ptrdiff_t(at));
            copiedUpTo = next;
        }
        if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0)
            break;
        at = next;
    }
    if (copiedUpTo != 0)
        kept.insert(kept.end(), file.begin() + std::ptrdiff_t(copiedUpTo), file.end());
    return kept;
}

} // namespace

Picture ReadPng(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    // Every IDAT chunk's CRC is checked, and it covers the same bytes as the stream's Adler-32:
    // the second sum would only cost time.
    allocationFailed = false;
    spng_alloc allocator{Allocate, Reallocate, AllocateZeroed, Release};
    const Context ctx(spng_ctx_new2(&allocator, SPNG_CTX_IGNORE_ADLER32));
    if (!ctx)
        throw Exception(NoMemory);
    // A damaged ancillary chunk is dropped, as the picture does not need it; the image's own
    // chunks must be whole.
    Check(spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    const std::vector<std::uint8_t> stripped = WithoutMetadata(file);
    if (!stripped.empty())
        file = stripped;
    Check(spng_set_png_buffer(ctx.get(), file.data(), file.size()));
    spng_ihdr ihdr{};
    spng_plte plteProbe{};
    Check(spng_get_ihdr(ctx.get(), &ihdr));
    Picture picture = SizedPicture(ihdr.width, ihdr.height);
    // The chunks up to the image data, the header's checksum among them, are read even for a
    // picture too large to decode: they are small, and a damaged header must not pass.
    CheckOptional(spng_get_plte(ctx.get(), &plteProbe));
    if (!Fits(picture, limits))
        return picture;
    if (ihdr.color_type == IndexedColor)
        DecodeIndexed(ctx.get(), ihdr, picture);
    else
        DecodeDirect(ctx.get(), ihdr, picture);
    // Asking for a chunk that may follow the image reads the rest of the file up to its end, so
    // that a file cut after its image data, or a damaged end, is refused.
    spng_time time{};
    CheckOptional(spng_get_time(ctx.get(), &time));
    return picture;
}

} // namespace lumaq
