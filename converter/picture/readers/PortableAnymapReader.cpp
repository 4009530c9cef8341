// PBM, PGM and PPM files, plain text or binary.
#include "picture/readers/PortableAnymapReader.h"

#include "picture/readers/ReaderSupport.h"

#include <algorithm>
#include <string>

namespace lumaq {
namespace {

// The largest sample value a header may declare. A declared value of 256 or more makes each binary
// sample two bytes, the high byte first.
constexpr std::uint32_t LargestMaxval = 65535;

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// A forward-only cursor over the file after its two-byte magic. `at_` never moves back, and each
// reading method starts where the last one stopped.
class Scanner {
public:
    explicit Scanner(std::span<const std::uint8_t> file) : file_(file) {}

    /// Skips whitespace and comments up to the next token; throws at the end of the file.
    void SkipSeparators() {
        // A comment runs from '#' up to the line break. The break is then consumed as whitespace
        // on the next pass. On return, `file_[at_]` is a byte that is neither space nor comment,
        // so callers may index it without a bounds check.
        for (;;) {
            if (at_ >= file_.size())
                throw Exception(EndsEarly);
            if (file_[at_] == '#') {
                while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r')
                    ++at_;
            } else if (IsSpace(file_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }

    /// A decimal number; anything that is no digit is refused with `what` in the reason.
    std::uint64_t Number(const char* what) {
        SkipSeparators();
        // A sign is not a digit, so "-5" is refused here rather than read as a number.
        if (!IsDigit(file_[at_]))
            throw Exception(std::string("the file's ") + what + " is not a number");
        std::uint64_t value = 0;
        while (at_ < file_.size() && IsDigit(file_[at_])) {
            // Past any value a field may take; the exact number no longer matters.
            value = std::min<std::uint64_t>(value * 10 + (file_[at_] - '0'), 1ull << 40);
            ++at_;
        }
        return value;
    }

    /// A plain PBM digit, which needs no space after it.
    std::uint8_t Bit() {
        SkipSeparators();
        // Exactly one byte is read, so "0101" gives four pixels with no separators between them.
        const std::uint8_t c = file_[at_++];
        if (c != '0' && c != '1')
            throw Exception("the file's pixel data is not a number");
        return static_cast<std::uint8_t>(c - '0');
    }

    /// The single whitespace byte between a binary header and its data.
    void EndOfHeader() {
        // After the last header number, `at_` stands just past its final digit. Exactly one
        // whitespace byte must follow, so a comment placed there is refused as an invalid header.
        if (at_ >= file_.size())
            throw Exception(EndsEarly);
        if (!IsSpace(file_[at_]))
            throw Exception("the file's header is not valid");
        ++at_;
    }

    std::span<const std::uint8_t> Rest() const { return file_.subspan(at_); }

private:
    std::span<const std::uint8_t> file_;
    std::size_t at_ = 0;
};

// Writes one opaque RGBA pixel. `rgba` must already hold 4 bytes for every pixel.
void Put(Picture& picture, std::size_t pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* out = picture.rgba.data() + 4 * pixel;
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = 255;
}

std::uint32_t CheckedSample(std::uint64_t sample, std::uint32_t maxval) {
    if (sample > maxval)
        throw Exception("a sample (" + std::to_string(sample) +
                        ") is larger than the largest value the file declares (" +
                        std::to_string(maxval) + ")");
    return static_cast<std::uint32_t>(sample);
}

void ReadBitmapData(Scanner& scan, bool plain, Picture& picture) {
    const auto width = static_cast<std::size_t>(picture.width);
    // Each binary row is padded to whole bytes. A width of 10 takes 2 bytes per row, and its last
    // 6 bits are ignored.
    const std::size_t rowBytes = (width + 7) / 8;
    std::span<const std::uint8_t> data;
    if (!plain) {
        scan.EndOfHeader();
        data = scan.Rest();
        // The check divides the data length, so the product rowBytes * height is never formed.
        // Bytes beyond the last row are ignored.
        if (data.size() / rowBytes < static_cast<std::size_t>(picture.height))
            throw Exception(EndsEarly);
    }
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t bit =
                plain ? scan.Bit() : (data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
            const std::uint8_t level = bit ? 0 : 255;
            Put(picture, y * width + x, level, level, level);
        }
}

void ReadSamples(Scanner& scan, bool plain, int channels, std::uint32_t maxval, Picture& picture) {
    const std::size_t samples = PixelCount(picture) * static_cast<std::size_t>(channels);
    const std::size_t sampleBytes = maxval < 256 ? 1 : 2;
    std::span<const std::uint8_t> data;
    if (!plain) {
        scan.EndOfHeader();
        data = scan.Rest();
        if (data.size() / sampleBytes < samples)
            throw Exception(EndsEarly);
    }
    // Each call consumes the next sample in file order. Binary reads advance the lambda's own
    // offset `at`.
    auto next = [&, at = std::size_t{0}]() mutable {
        std::uint64_t sample = 0;
        if (plain) {
            sample = scan.Number("pixel data");
        } else {
            sample = sampleBytes == 1 ? data[at]
                                      : static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]);
            at += sampleBytes;
        }
        // With maxval 15, a sample of 7 becomes (7 * 255 + 7) / 15 = 119, and 15 becomes 255.
        return ScaleSample(CheckedSample(sample, maxval), maxval);
    };
    for (std::size_t pixel = 0; pixel < PixelCount(picture); ++pixel) {
        if (channels == 1) {
            const std::uint8_t level = next();
            Put(picture, pixel, level, level, level);
        } else {
            // Separate statements fix the red, green, blue reading order, which function arguments
            // would leave unspecified.
            const std::uint8_t r = next();
            const std::uint8_t g = next();
            const std::uint8_t b = next();
            Put(picture, pixel, r, g, b);
        }
    }
}

} // namespace

Picture ReadPortableAnymap(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (file.size() < 2 || file[0] != 'P' || file[1] < '1' || file[1] > '6')
        throw Exception("Unknown picture format");
    const int kind = file[1] - '0';
    // P1 to P3 are plain text; P4 to P6 are binary.
    const bool plain = kind <= 3;
    Scanner scan(file.subspan(2));
    const std::uint64_t width = scan.Number("width");
    const std::uint64_t height = scan.Number("height");
    std::uint32_t maxval = 1;
    // PBM files (P1, P4) declare no largest value, so `maxval` stays 1.
    if (kind != 1 && kind != 4) {
        const std::uint64_t declared = scan.Number("largest sample value");
        if (declared == 0 || declared > LargestMaxval)
            throw Exception("the file's largest sample value is not valid (" +
                            std::to_string(declared) + ")");
        maxval = static_cast<std::uint32_t>(declared);
    }
    Picture picture =
        SizedPicture(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    // A picture that does not fit the limits comes back with its size only: `rgba` stays empty and
    // no pixel data is read.
    if (!Fits(picture, limits))
        return picture;
    picture.rgba.assign(PixelCount(picture) * 4, 0);
    // Worked values: P1 and P4 give 0, P2 and P5 give 1, P3 and P6 give 2.
    const int mode = (kind - 1) % 3; // 0 bitmap, 1 grey, 2 colour
    if (mode == 0)
        ReadBitmapData(scan, plain, picture);
    else
        ReadSamples(scan, plain, mode == 1 ? 1 : 3, maxval, picture);
    return picture;
}

} // namespace lumaq
