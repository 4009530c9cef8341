// Writing RGB pixels as a PNG file's bytes through libspng.
#include "picture/PngWriter.h"

#include "engine/Exception.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace lumaq {
namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void Check(int result) {
    if (result != 0)
        throw Exception(std::string("cannot encode the PNG picture (") + spng_strerror(result) +
                        ")");
}

} // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgb) {
    const std::size_t pixels =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                                : 0;
    // The byte count chooses the colour type: a 2 x 2 picture takes 12 bytes as RGB or 16 as RGBA.
    // Any other count, or a side of zero or less, is refused.
    const bool alpha = pixels > 0 && rgb.size() == pixels * 4;
    if (pixels == 0 || (rgb.size() != pixels * 3 && !alpha))
        throw Exception("cannot encode the PNG picture (its pixels do not match its size)");
    // The deleter frees the context on every return and on every throw from Check.
    const std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        throw Exception("cannot encode the PNG picture (not enough memory)");
    Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_ihdr(ctx.get(), &ihdr));
    Check(spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    int error = 0;
    std::size_t size = 0;
    // The encoded buffer belongs to the caller and is released with std::free. It is owned before
    // Check(error), so a failure does not leave it behind.
    const std::unique_ptr<void, decltype(&std::free)> png(
        spng_get_png_buffer(ctx.get(), &size, &error), &std::free);
    Check(error);
    const auto* bytes = static_cast<const std::uint8_t*>(png.get());
    // The bytes are copied into the vector before the buffer is freed.
    return {bytes, bytes + size};
}

} // namespace lumaq
