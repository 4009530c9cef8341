// JPEG files through libjpeg-turbo.
#include "picture/readers/JpegReader.h"

#include "picture/readers/ReaderSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace lumaq {
namespace {

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back to the
// decoder's setjmp. No C++ object lives between that setjmp and libjpeg's frames, so the jump
// skips no destructor.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
    bool endsEarly;
    int code;      ///< libjpeg's message code of the failure
    int parameter; ///< its first number: a precision, a marker
};

[[noreturn]] void Fail(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->endsEarly = errors->base.msg_code == JWRN_JPEG_EOF;
    errors->code = errors->base.msg_code;
    errors->parameter = errors->base.msg_parm.i[0];
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

// A warning is mostly data that libjpeg papered over; the picture would be wrong, so it fails.
// A JFIF version it does not know and stray bytes between markers leave every pixel as it is.
void Message(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_EXTRANEOUS_DATA)
        Fail(info);
}

// What a valid JPEG of a kind libjpeg was not built for says, or null for any other failure.
std::string NotSupported(const ErrorManager& errors) {
    if (errors.code == JERR_BAD_PRECISION)
        return "not supported: " + std::to_string(errors.parameter) + "-bit JPEG";
    if (errors.code == JERR_SOF_UNSUPPORTED) {
        // SOF3, 7, 11 and 15 are the lossless processes; the others left are hierarchical.
        const bool lossless = (errors.parameter & 3) == 3;
        return std::string("not supported: ") + (lossless ? "lossless" : "hierarchical") + " JPEG";
    }
    return {};
}

void Silent(j_common_ptr) {}

enum class Step { Done, Failed, TooLarge, Cmyk };

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager errors;
};

Step Decode(Decoder& d, std::span<const std::uint8_t> file, const PictureLimits& limits,
            Picture& picture) {
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = Fail;
    d.errors.base.emit_message = Message;
    d.errors.base.output_message = Silent;
    d.errors.message[0] = '\0';
    d.errors.endsEarly = false;
    if (setjmp(d.errors.back) != 0)
        return Step::Failed;
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.info, TRUE);
    picture.width = static_cast<int>(d.info.image_width);
    picture.height = static_cast<int>(d.info.image_height);
    if (!WithinLimits(picture.width, picture.height, limits))
        return Step::TooLarge;
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return Step::Cmyk;
    d.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d.info);
    picture.rgba.assign(PixelCount(picture) * 4, 0);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = picture.rgba.data() + stride * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return Step::Done;
}

} // namespace

Picture ReadJpeg(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    Picture picture;
    Decoder d{};
    Step step = Step::Failed;
    try {
        step = Decode(d, file, limits, picture);
    } catch (...) {
        jpeg_destroy_decompress(&d.info);
        throw;
    }
    jpeg_destroy_decompress(&d.info);
    switch (step) {
    case Step::Failed:
        if (d.errors.endsEarly)
            throw Exception(EndsEarly);
        if (const std::string reason = NotSupported(d.errors); !reason.empty())
            throw Exception(reason);
        throw Exception(std::string("damaged picture data (") + d.errors.message + ")");
    case Step::Cmyk:
        throw Exception("CMYK JPEG pictures are not supported");
    case Step::TooLarge:
    case Step::Done:
        break;
    }
    Picture sized = SizedPicture(picture.width, picture.height);
    sized.rgba = std::move(picture.rgba);
    return sized;
}

} // namespace lumaq
