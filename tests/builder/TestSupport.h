// Helpers of the builder tests: the binaries under test and their data, beside the shared ones.
#pragma once

#include "tests/support/CurrentFolder.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kiln::test {

using gbakit::test::CurrentFolder;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::RunResult;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

/// The kilnorgba binary under test: that of this build, or the one named by the environment
/// variable KILNORGBA_UNDER_TEST (an installed or unpacked kit); and its devkitadv folder.
std::string KilnorgbaPath();
std::filesystem::path DevkitadvPath();

/// The GBA boot logo as the public hardware documentation gives it
/// (builder/toolchain/gba-boot-logo.bin), which every ROM must carry at 0x04..0x9F.
std::string BootLogo();

/// examples/picture in the source tree: the example game and its ee.dat.
std::filesystem::path ExampleFolder();

/// A main.c that shows the picture in ee.dat: the example game of examples/picture.
std::string ExampleMainC();

} // namespace kiln::test
