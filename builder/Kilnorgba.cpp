// The kilnorgba build driver: its steps, its colours and its failure reports.
#include "builder/Kilnorgba.h"

#include <array>
#include <fstream>

namespace kiln {
namespace {

constexpr Attribute BannerColor = 0x6E;
constexpr Attribute HeadingColor = 0x09;
constexpr Attribute ToolColor = 0x0C;
constexpr Attribute SuccessColor = 0x0A;
constexpr Attribute FailureColor = 0x0B;
constexpr Attribute FailureWaitColor = 0x0D;
constexpr Attribute DoneWaitColor = 0x5D;

constexpr std::array<const char*, 5> StartupClean = {
    "del *.gba>nul", "del data*.o>nul", "del *.o>nul", "del *.elf>nul", "del *.sav>nul"};

constexpr const char* Title = "KilnorGBA Zorblat Game Boy Advance Edition";

constexpr std::array<std::string_view, 3> Banner = {
    "KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.",
    "For this tool to work properly, your GBA Projects must all be organized in folders.",
    "The source file MUST be named 'main.c.'"};

// The two success texts end in the byte 0x02, which code page 437 shows as a face.
constexpr std::string_view ElfBuilt{"ELF Built! \x02", 12};
constexpr std::string_view RomBuilt{"ROM Built! \x02", 12};

struct Stage {
    std::string_view heading;
    const char* command;
    std::string_view success;
    void (Kilnorgba::*failureReport)();
};

constexpr std::array<Stage, 3> Stages = {{
    {"Compiling source and data...", "C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c",
     "No errors were found. In the process, object files were created.",
     &Kilnorgba::codeerrorcheck},
    {"Making an .elf file from the .o file...",
     "C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o", ElfBuilt,
     &Kilnorgba::elferrorcheck},
    {"Making GBA ROM file from the .elf file...",
     "C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba", RomBuilt,
     &Kilnorgba::gbaerrorcheck},
}};

constexpr std::array<const char*, 5> Finish = {
    "copy /b main.gba+ee.dat qtx.gba>nul", "del main.gba>nul", "del main.o>nul", "del main.elf>nul",
    "C:\\devkitadv\\tools\\gbafix qtx.gba -tQTX_Advance -cQTXA -v1>nul"};

} // namespace

bool StreamFileProbe::OpensForReading(const std::string& name) {
    std::ifstream file(name);
    return file.is_open();
}

Kilnorgba::Kilnorgba(Console& console, CommandRunner& commands, FileProbe& files)
    : console_(console), commands_(commands), files_(files) {}

int Kilnorgba::main() {
    for (const char* command : StartupClean)
        commands_.Run(command);
    console_.SetTitle(Title);
    commands_.Run("CLS");

    setcolor(BannerColor);
    for (std::string_view line : Banner)
        WriteLine(line);
    for (int i = 0; i < 4; ++i)
        console_.Write("\n");

    for (const Stage& stage : Stages) {
        setcolor(HeadingColor);
        WriteLine(stage.heading);
        setcolor(ToolColor);
        if (commands_.Run(stage.command) != 0) {
            (this->*stage.failureReport)();
            return 0;
        }
        setcolor(SuccessColor);
        WriteLine(stage.success);
        console_.Write("\n");
    }

    for (const char* command : Finish)
        commands_.Run(command);
    setcolor(DoneWaitColor);
    commands_.Run("PAUSE");
    commands_.Run("cls");
    return 0;
}

void Kilnorgba::setcolor(Attribute attribute) {
    console_.SetAttribute(attribute);
}

void Kilnorgba::codeerrorcheck() {
    ReportFailure("Compilation failed. Either there is an error in the coding of one of the stuff, "
                  "or a file doesn't exist.");
}

void Kilnorgba::elferrorcheck() {
    const bool opens = files_.OpensForReading("main.o");
    ReportFailure(opens ? "There are problems with main.o. Please fix your source code."
                        : "The main.o file doesn't exist. Failed to make the main.elf file.");
}

void Kilnorgba::gbaerrorcheck() {
    const bool opens = files_.OpensForReading("main.elf");
    ReportFailure(opens ? "There are problems with main.elf. Please fix your source code."
                        : "The main.elf file doesn't exist. Failed to make the main.elf file.");
}

void Kilnorgba::WriteLine(std::string_view text) {
    console_.Write(text);
    console_.EndLine();
}

void Kilnorgba::ReportFailure(std::string_view message) {
    setcolor(FailureColor);
    WriteLine(message);
    setcolor(FailureWaitColor);
    commands_.Run("pause");
    commands_.Run("exit");
}

} // namespace kiln
