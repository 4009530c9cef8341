// The platform's reading of an integer from text, with a default for text that is no number.
#include "window/StrToIntDef.h"

#include <QString>

#include <cstdint>
#include <limits>

namespace lumaq {

int StrToIntDef(const QString& text, int defaultValue) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) {
        return defaultValue;
    }
    // One past the largest magnitude, so that the lowest negative value still fits.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int value = 0;
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            value = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            value = c - u'A' + 10;
        } else {
            return defaultValue;
        }
        magnitude = magnitude * base + value;
        if (magnitude > limit) {
            return defaultValue;
        }
    }
    if (!negative && magnitude == limit) {
        return defaultValue;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace lumaq
