// The step sequence of the driver, run against a scripted console, command runner and file probe.
#include "builder/Kilnorgba.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class ScriptedHost : public kiln::Console, public kiln::CommandRunner, public kiln::FileProbe {
public:
    std::map<std::string, int> statuses;
    std::map<std::string, bool> opens;
    std::vector<std::string> events;

    void SetTitle(std::string_view title) override {
        events.push_back("title " + std::string(title));
    }
    void SetAttribute(kiln::Attribute attribute) override {
        char text[16];
        std::snprintf(text, sizeof text, "color %02X", attribute);
        events.emplace_back(text);
    }
    void Write(std::string_view text) override { events.push_back("write " + std::string(text)); }
    void EndLine() override { events.emplace_back("endl"); }
    int Run(const std::string& line) override {
        events.push_back("run " + line);
        return statuses.count(line) ? statuses[line] : 0;
    }
    bool OpensForReading(const std::string& name) override {
        events.push_back("open " + name);
        return opens[name];
    }
};

using Events = std::vector<std::string>;

const std::string Compile = "C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c";
const std::string Link = "C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o";
const std::string Image = "C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba";

Events start() {
    return {
        "run del *.gba>nul",
        "run del data*.o>nul",
        "run del *.o>nul",
        "run del *.elf>nul",
        "run del *.sav>nul",
        "title KilnorGBA Zorblat Game Boy Advance Edition",
        "run CLS",
        "color 6E",
        "write KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.",
        "endl",
        "write For this tool to work properly, your GBA Projects must all be organized in folders.",
        "endl",
        "write The source file MUST be named 'main.c.'",
        "endl",
        "write \n",
        "write \n",
        "write \n",
        "write \n"};
}

void append(Events& events, const Events& more) {
    events.insert(events.end(), more.begin(), more.end());
}

Events stage(const std::string& heading, const std::string& command) {
    return {"color 09", "write " + heading, "endl", "color 0C", "run " + command};
}

Events success(const std::string& text) {
    return {"color 0A", "write " + text, "endl", "write \n"};
}

Events failure(const std::string& message) {
    return {"color 0B", "write " + message, "endl", "color 0D", "run pause", "run exit"};
}

Events CompileStage() {
    return stage("Compiling source and data...", Compile);
}
Events CompileSuccess() {
    return success("No errors were found. In the process, object files were created.");
}
Events LinkStage() {
    return stage("Making an .elf file from the .o file...", Link);
}
Events ImageStage() {
    return stage("Making GBA ROM file from the .elf file...", Image);
}

Events SuccessfulRun() {
    Events expected = start();
    append(expected, CompileStage());
    append(expected, CompileSuccess());
    append(expected, LinkStage());
    append(expected, success(std::string("ELF Built! \x02", 12)));
    append(expected, ImageStage());
    append(expected, success(std::string("ROM Built! \x02", 12)));
    append(expected, {"run copy /b main.gba+ee.dat qtx.gba>nul", "run del main.gba>nul",
                      "run del main.o>nul", "run del main.elf>nul",
                      "run C:\\devkitadv\\tools\\gbafix qtx.gba -tQTX_Advance -cQTXA -v1>nul",
                      "color 5D", "run PAUSE", "run cls"});
    return expected;
}

TEST(KilnorgbaSequence, SuccessfulBuildRunsEveryStepInOrder) {
    ScriptedHost host;
    EXPECT_EQ(kiln::Kilnorgba(host, host, host).main(), 0);
    EXPECT_EQ(host.events, SuccessfulRun());
}

TEST(KilnorgbaSequence, UncheckedCommandsThatFailChangeNothing) {
    ScriptedHost host;
    for (const char* line :
         {"del *.gba>nul", "CLS", "copy /b main.gba+ee.dat qtx.gba>nul",
          "C:\\devkitadv\\tools\\gbafix qtx.gba -tQTX_Advance -cQTXA -v1>nul", "PAUSE", "cls"})
        host.statuses[line] = 1;
    EXPECT_EQ(kiln::Kilnorgba(host, host, host).main(), 0);
    EXPECT_EQ(host.events, SuccessfulRun());
}

struct FailureCase {
    const char* name;
    std::string failingCommand;
    bool testFileOpens;
    Events tail;
};

TEST(KilnorgbaSequence, EachFailedStageEndsWithItsReport) {
    Events link = CompileStage();
    append(link, CompileSuccess());
    append(link, LinkStage());
    Events image = link;
    append(image, success(std::string("ELF Built! \x02", 12)));
    append(image, ImageStage());

    auto with = [](Events events, const Events& more) {
        append(events, more);
        return events;
    };
    const std::string compileMessage = "Compilation failed. Either there is an error in the coding "
                                       "of one of the stuff, or a file doesn't exist.";
    const std::vector<FailureCase> cases = {
        {"compile", Compile, false, with(CompileStage(), failure(compileMessage))},
        {"compile, main.o present", Compile, true, with(CompileStage(), failure(compileMessage))},
        {"link, main.o missing", Link, false,
         with(with(link, {"open main.o"}),
              failure("The main.o file doesn't exist. Failed to make the main.elf file."))},
        {"link, main.o opens", Link, true,
         with(with(link, {"open main.o"}),
              failure("There are problems with main.o. Please fix your source code."))},
        {"image, main.elf missing", Image, false,
         with(with(image, {"open main.elf"}),
              failure("The main.elf file doesn't exist. Failed to make the main.elf file."))},
        {"image, main.elf opens", Image, true,
         with(with(image, {"open main.elf"}),
              failure("There are problems with main.elf. Please fix your source code."))},
    };
    for (const FailureCase& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedHost host;
        host.statuses[test.failingCommand] = 9009;
        host.opens["main.o"] = host.opens["main.elf"] = test.testFileOpens;
        Events expected = start();
        append(expected, test.tail);
        EXPECT_EQ(kiln::Kilnorgba(host, host, host).main(), 0);
        EXPECT_EQ(host.events, expected);
    }
}

} // namespace
