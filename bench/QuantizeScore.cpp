// Scores a reduced picture against its original as the console shows it, for the quality script.
#include "engine/Exception.h"
#include "engine/quantize/ColorDifference.h"
#include "engine/quantize/MapToPalette.h"
#include "picture/PictureFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// What dithering is judged by: the pixels shown as another colour (CIEDE2000 over
// `FarOffDifference`), and the PSNR after a 3x3 mean of both pictures, since the eye averages
// neighbouring pixels.
void ScoreDithered(const lumaq::Picture& original, const std::vector<lumaq::Rgb>& shown) {
    const int width = original.width, height = original.height;
    auto opaque = [&](int x, int y) {
        return original.rgba[4 * (std::size_t(y) * width + x) + 3] != 0;
    };
    int farOff = 0;
    double squared = 0;
    std::size_t channels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!opaque(x, y)) {
                continue;
            }
            const std::size_t i = std::size_t(y) * width + x;
            const std::uint8_t* o = &original.rgba[4 * i];
            farOff += lumaq::Ciede2000(lumaq::ToLab({o[0], o[1], o[2]}), lumaq::ToLab(shown[i])) >
                      lumaq::FarOffDifference;
            double sumOriginal[3]{}, sumShown[3]{};
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height || !opaque(nx, ny)) {
                        continue;
                    }
                    const std::size_t n = std::size_t(ny) * width + nx;
                    const int shownChannels[3]{shown[n].r, shown[n].g, shown[n].b};
                    for (int c = 0; c < 3; ++c) {
                        sumOriginal[c] += original.rgba[4 * n + c];
                        sumShown[c] += shownChannels[c];
                    }
                    ++count;
                }
            }
            for (int c = 0; c < 3; ++c) {
                const double difference = (sumOriginal[c] - sumShown[c]) / count;
                squared += difference * difference;
                ++channels;
            }
        }
    }
    const double psnr =
        squared == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(channels) / squared);
    std::printf("%d %.2f\n", farOff, psnr);
}

} // namespace

// Usage: quantize_score [--dithered] ORIGINAL RESULT. Every colour of RESULT is put on the 15-bit
// grid by rounding (a preview's c*8+4 rounds back to its own level), then shown as the console
// shows it. Prints the PSNR over the original's opaque pixels, the distinct colours shown, and how
// many transparent pixels of the original the result shows opaque or opaque ones transparent. With
// --dithered, prints instead the far-off pixels and the blurred PSNR (see ScoreDithered).
int main(int argc, char** argv) {
    const bool dithered = argc == 4 && std::strcmp(argv[1], "--dithered") == 0;
    if (dithered) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fputs("usage: quantize_score [--dithered] ORIGINAL RESULT\n", stderr);
        return 2;
    }
    try {
        const lumaq::PictureLimits limits{1024, 1024};
        const lumaq::Picture original = lumaq::ReadPictureFile(argv[1], limits);
        const lumaq::Picture result = lumaq::ReadPictureFile(argv[2], limits);
        if (original.width != result.width || original.height != result.height) {
            std::fputs("the pictures differ in size\n", stderr);
            return 1;
        }
        lumaq::RgbPicture picture{original.width, original.height, {}, {}};
        std::vector<std::uint16_t> shown;
        std::vector<lumaq::Rgb> shownRgb;
        std::set<std::uint16_t> distinct;
        int transparencyErrors = 0;
        for (std::size_t i = 0; i < original.rgba.size() / 4; ++i) {
            const std::uint8_t* o = &original.rgba[4 * i];
            const std::uint8_t* r = &result.rgba[4 * i];
            picture.pixels.push_back({o[0], o[1], o[2]});
            picture.opaque.push_back(o[3] != 0 ? 1 : 0);
            const std::uint16_t color = lumaq::NearestGbaColor({r[0], r[1], r[2]});
            shown.push_back(color);
            shownRgb.push_back(lumaq::ShownColor(color));
            if ((o[3] == 0) != (r[3] == 0)) {
                ++transparencyErrors;
            }
            if (o[3] != 0) {
                distinct.insert(color);
            }
        }
        if (dithered) {
            ScoreDithered(original, shownRgb);
            return 0;
        }
        std::printf("%.2f %zu %d\n", lumaq::Psnr(picture, shown), distinct.size(),
                    transparencyErrors);
    } catch (const lumaq::Exception& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 1;
    }
    return 0;
}
