// Extension replacement and folder removal on the paths the converter shows and writes.
#include "PathNames.h"

#include <string_view>

namespace lumaq {
namespace {

#ifdef _WIN32
constexpr std::string_view Separators = "\\:";
#else
constexpr std::string_view Separators = "/";
#endif

// Position just past the last separator: 0 when the path has none.
std::size_t NameStart(const std::string& path) {
    const std::size_t last = path.find_last_of(Separators);
    return last == std::string::npos ? 0 : last + 1;
}

} // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const std::size_t dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && dot >= NameStart(path);
    return (hasExt ? path.substr(0, dot) : path) + ext;
}

std::string ExtractFileName(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string ImageBaseName(const std::string& sourcePath) {
    return ExtractFileName(ChangeFileExt(sourcePath, ""));
}

} // namespace lumaq
