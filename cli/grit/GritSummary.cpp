// The comment block grit opens its sources and headers with.
#include "cli/grit/GritSummary.h"

#include <cstring>

namespace lumaqc {
namespace {

// grit's name of each compression, as its summary says it: "not compressed".
const char* GritCompressionName(lumaq::Compression kind) {
    // Compression kinds other than None, Lz77 and Rl all read as "huf". The word is always
    // followed by " compressed", so None gives grit's "not compressed".
    switch (kind) {
    case lumaq::Compression::None:
        return "not";
    case lumaq::Compression::Lz77:
        return "lz77";
    case lumaq::Compression::Rl:
        return "rle";
    default:
        return "huf";
    }
}

} // namespace

// Lines come in a fixed order: ruler, an empty comment line, then the name and size line. After
// those come one line each for the palette, graphics and map when present, then the map's metatile
// line, the total, the exported-by line and the closing ruler.
std::string GritSummaryText(const GritSummary& summary, std::string_view comment) {
    const std::string cmt(comment);
    // grit's ruler: 72 characters, the comment's own first.
    const std::string ruler = cmt + std::string(72 - cmt.size(), '=') + "\n";
    std::string text = ruler + cmt + "\n";
    text += cmt + "\t" + summary.name + ", " + std::to_string(summary.width) + "x" +
            std::to_string(summary.height) + "@" + std::to_string(summary.bitsPerPixel) + ", \n";
    // Each array's byte count is added to both "terms" and "total". "terms" collects "a + b + ",
    // and "total" holds their sum.
    std::string terms;
    std::size_t total = 0;
    const auto count = [&](std::size_t bytes) {
        terms += std::to_string(bytes) + " + ";
        total += bytes;
    };
    // Each palette entry is a halfword, so 512 bytes are told as 256 entries.
    if (summary.palette) {
        text += cmt + "\t+ palette " + std::to_string(summary.palette->bytes / 2) + " entries, " +
                GritCompressionName(summary.palette->compression) + " compressed\n";
        count(summary.palette->bytes);
    }
    if (summary.graphics) {
        text += cmt + "\t+ ";
        if (summary.bitmap) {
            text += "bitmap ";
        } else {
            text += std::to_string(summary.tiles) + " tiles ";
            if (summary.map && !summary.reduction.empty())
                text += summary.reduction + " ";
            // The graphics line names metatiles only when there is no map. With a map, the map's
            // own "Metatiled by" line tells them instead.
            const int across = summary.metatileAcross, down = summary.metatileDown;
            if (!summary.map && across * down > 1)
                text += "Metatiled by " + std::to_string(across) + "x" + std::to_string(down) + " ";
        }
        text += std::string(GritCompressionName(summary.graphics->compression)) + " compressed\n";
        count(summary.graphics->bytes);
    }
    if (summary.map) {
        const GritSummaryMap& map = *summary.map;
        text += cmt + "\t+ ";
        switch (map.layout) {
        case GritSummaryMap::Layout::Flat:
            text += "regular map (flat), ";
            break;
        case GritSummaryMap::Layout::Screenblocks:
            text += "regular map (in SBBs), ";
            break;
        case GritSummaryMap::Layout::Affine:
            text += "affine map, ";
            break;
        }
        text += std::string(GritCompressionName(map.array.compression)) + " compressed, ";
        count(map.array.bytes);
        text += std::to_string(map.across) + "x" + std::to_string(map.down) + " \n";
        // The metatile map counts in the total only when it has bytes.
        if (map.metatileBytes != 0) {
            text += cmt + "\tMetatiled by " + std::to_string(map.metatileAcross) + "x" +
                    std::to_string(map.metatileDown) + "\n";
            count(map.metatileBytes);
        }
    }
    if (!terms.empty()) {
        // This turns the last "+" into "=". For example, "512 + 2048 + " becomes "512 + 2048 = ",
        // and the total is appended to give "512 + 2048 = 2560".
        terms[terms.size() - 2] = '=';
        text += cmt + "\tTotal size: " + terms + std::to_string(total) + "\n";
    }
    text += cmt + "\n";
    // GBAKIT_VERSION must expand to a string literal, which joins the adjacent literals at compile
    // time.
    text += cmt + "\tExported by lumaqc " GBAKIT_VERSION ", in grit's place\n";
    text += cmt + "\n" + ruler + "\n";
    return text;
}

} // namespace lumaqc
