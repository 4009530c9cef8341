// Extension replacement and folder removal on the paths the converter shows and writes.
#include "engine/PathNames.h"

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

// Position of the extension's dot: npos when the last dot lies in a folder name or there is none.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && dot >= NameStart(path) ? dot : std::string::npos;
}

} // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    return path.substr(0, ExtensionDot(path)) + ext;
}

std::string FileExtension(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string ExtractFileName(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string ImageBaseName(const std::string& sourcePath) {
    return ExtractFileName(ChangeFileExt(sourcePath, ""));
}

} // namespace lumaq
