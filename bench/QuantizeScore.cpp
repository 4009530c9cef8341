// Scores a reduced picture against its original as the console shows it, for the quality script.
#include "Exception.h"
#include "MapToPalette.h"
#include "PictureFile.h"

#include <cstdio>
#include <set>
#include <string>

// Usage: quantize_score ORIGINAL RESULT. Every colour of RESULT is put on the 15-bit grid by
// rounding (a preview's c*8+4 rounds back to its own level), then shown as the console shows it.
// Prints the PSNR over the original's opaque pixels, the distinct colours shown, and how many
// transparent pixels of the original the result shows opaque or opaque ones transparent.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quantize_score ORIGINAL RESULT\n", stderr);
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
        std::set<std::uint16_t> distinct;
        int transparencyErrors = 0;
        for (std::size_t i = 0; i < original.rgba.size() / 4; ++i) {
            const std::uint8_t* o = &original.rgba[4 * i];
            const std::uint8_t* r = &result.rgba[4 * i];
            picture.pixels.push_back({o[0], o[1], o[2]});
            picture.opaque.push_back(o[3] != 0 ? 1 : 0);
            const std::uint16_t color = lumaq::NearestGbaColor({r[0], r[1], r[2]});
            shown.push_back(color);
            if ((o[3] == 0) != (r[3] == 0)) {
                ++transparencyErrors;
            }
            if (o[3] != 0) {
                distinct.insert(color);
            }
        }
        std::printf("%.2f %zu %d\n", lumaq::Psnr(picture, shown), distinct.size(),
                    transparencyErrors);
    } catch (const lumaq::Exception& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 1;
    }
    return 0;
}
