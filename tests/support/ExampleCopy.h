// An example game of the kit copied as it ships, for the suites that build it with make.
#pragma once

#include <filesystem>
#include <string>

namespace gbakit::test {

/// The example `name` of `examples` (every file of its folder) copied into `into`, with the rules
/// the examples share beside it as in the source tree and the package; answers the copy's folder.
inline std::filesystem::path CopyExample(const std::filesystem::path& examples,
                                         const std::string& name,
                                         const std::filesystem::path& into) {
    const std::filesystem::path example = into / "examples" / name;
    std::filesystem::create_directories(example);
    std::filesystem::copy_file(examples / "gba.mk", into / "examples" / "gba.mk");
    for (const auto& entry : std::filesystem::directory_iterator(examples / name))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), example / entry.path().filename());
    return example;
}

} // namespace gbakit::test
