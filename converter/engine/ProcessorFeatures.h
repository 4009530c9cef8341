// Whether this build carries AVX2 copies of the engine's hot loops, and whether to run them.
#pragma once

// The common x86-64 target has 128-bit vectors only, so the hot loops get a second copy compiled
// for AVX2 and chosen at run time. LUMAQ_PORTABLE_ONLY leaves the copies out, so that a test build
// runs the portable loops too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(LUMAQ_PORTABLE_ONLY)
#define LUMAQ_AVX2_COPY 1

namespace lumaq {

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace lumaq
#endif
