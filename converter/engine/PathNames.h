// Extension replacement and folder removal on the paths the converter shows and writes.
#pragma once

#include <string>

namespace lumaq {

/// `path` with the extension (from the last "." after the last separator) replaced by `ext`,
/// which may be empty. Separators are "/" on POSIX, "\" and ":" on Windows.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

/// The extension of `path` without its dot ("bmp" of "gfx/title.bmp"); empty when there is none.
std::string FileExtension(const std::string& path);

/// `path` without everything up to and including its last separator.
std::string ExtractFileName(const std::string& path);

/// The names the text exports use for a source image path.
/// Extension removed first and folder second, so "a.b.bmp" gives "a.b".
std::string ImageBaseName(const std::string& sourcePath);

} // namespace lumaq
