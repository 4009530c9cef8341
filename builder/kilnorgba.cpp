// The kilnorgba build driver: its steps, its colours and its failure reports.
#include "kilnorgba.h"

#include <array>
#include <fstream>

namespace kiln {
namespace {

constexpr Attribute kBannerColor = 0x6E;
constexpr Attribute kHeadingColor = 0x09;
constexpr Attribute kToolColor = 0x0C;
constexpr Attribute kSuccessColor = 0x0A;
constexpr Attribute kFailureColor = 0x0B;
constexpr Attribute kFailureWaitColor = 0x0D;
constexpr Attribute kDoneWaitColor = 0x5D;

constexpr std::array<const char*, 5> kStartupClean = {
    "del *.gba>nul", "del data*.o>nul", "del *.o>nul", "del *.elf>nul", "del *.sav>nul"};

constexpr const char* kTitle = "KilnorGBA Zorblat Game Boy Advance Edition";

constexpr std::array<std::string_view, 3> kBanner = {
    "KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.",
    "For this tool to work properly, your GBA Projects must all be organized in folders.",
    "The source file MUST be named 'main.c.'"};

// The two success texts end in the byte 0x02, which code page 437 shows as a face.
constexpr std::string_view kElfBuilt{"ELF Built! \x02", 12};
constexpr std::string_view kRomBuilt{"ROM Built! \x02", 12};

struct Stage {
    std::string_view heading;
    const char* command;
    std::string_view success;
    void (Kilnorgba::*failureReport)();
};

constexpr std::array<Stage, 3> kStages = {{
    {"Compiling source and data...", "C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c",
     "No errors were found. In the process, object files were created.",
     &Kilnorgba::codeerrorcheck},
    {"Making an .elf file from the .o file...",
     "C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o", kElfBuilt,
     &Kilnorgba::elferrorcheck},
    {"Making GBA ROM file from the .elf file...",
     "C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba", kRomBuilt,
     &Kilnorgba::gbaerrorcheck},
}};

constexpr std::array<const char*, 5> kFinish = {
    "copy /b main.gba+ee.dat qtx.gba>nul", "del main.gba>nul", "del main.o>nul", "del main.elf>nul",
    "C:\\devkitadv\\tools\\gbafix qtx.gba -tQTX_Advance -cQTXA -v1>nul"};

} // namespace

bool StreamFileProbe::opensForReading(const std::string& name) {
    std::ifstream file(name);
    return file.is_open();
}

Kilnorgba::Kilnorgba(Console& console, CommandRunner& commands, FileProbe& files)
    : console_(console), commands_(commands), files_(files) {}

int Kilnorgba::main() {
    for (const char* command : kStartupClean)
        commands_.run(command);
    console_.setTitle(kTitle);
    commands_.run("CLS");

    setcolor(kBannerColor);
    for (std::string_view line : kBanner)
        writeLine(line);
    for (int i = 0; i < 4; ++i)
        console_.write("\n");

    for (const Stage& stage : kStages) {
        setcolor(kHeadingColor);
        writeLine(stage.heading);
        setcolor(kToolColor);
        if (commands_.run(stage.command) != 0) {
            (this->*stage.failureReport)();
            return 0;
        }
        setcolor(kSuccessColor);
        writeLine(stage.success);
        console_.write("\n");
    }

    for (const char* command : kFinish)
        commands_.run(command);
    setcolor(kDoneWaitColor);
    commands_.run("PAUSE");
    commands_.run("cls");
    return 0;
}

void Kilnorgba::setcolor(Attribute attribute) {
    console_.setAttribute(attribute);
}

void Kilnorgba::codeerrorcheck() {
    reportFailure("Compilation failed. Either there is an error in the coding of one of the stuff, "
                  "or a file doesn't exist.");
}

void Kilnorgba::elferrorcheck() {
    const bool opens = files_.opensForReading("main.o");
    reportFailure(opens ? "There are problems with main.o. Please fix your source code."
                        : "The main.o file doesn't exist. Failed to make the main.elf file.");
}

void Kilnorgba::gbaerrorcheck() {
    const bool opens = files_.opensForReading("main.elf");
    reportFailure(opens ? "There are problems with main.elf. Please fix your source code."
                        : "The main.elf file doesn't exist. Failed to make the main.elf file.");
}

void Kilnorgba::writeLine(std::string_view text) {
    console_.write(text);
    console_.endLine();
}

void Kilnorgba::reportFailure(std::string_view message) {
    setcolor(kFailureColor);
    writeLine(message);
    setcolor(kFailureWaitColor);
    commands_.run("pause");
    commands_.run("exit");
}

} // namespace kiln
