// The plan of a run read by the library itself: which files each input gives, and which plans
// are refused before anything is written.
#include "cli/Batch.h"
#include "cli/options/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumaqc::Job;

// The options of `arguments` (without the program's name), which must be valid.
lumaqc::Options OptionsOf(const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"lumaqc"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const lumaqc::ParsedCommandLine parsed = lumaqc::ParseCommandLine(line);
    EXPECT_EQ(parsed.action, lumaqc::ParsedCommandLine::Action::Run) << parsed.text;
    return parsed.options;
}

struct Plan {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<Job> jobs;
};

TEST(LumaqcPlan, EachInputGetsItsFilesAndLabel) {
    const std::vector<Plan> plans = {
        {"beside the input, labelled by its name",
         {"-f", "c", "art/my-photo.png"},
         {{.input = "art/my-photo.png", .output = "art/my-photo.c", .label = "my_photo"}}},
        {"a folder for several inputs",
         {"-o", "out/", "-f", "s", "a.png", "b/c.png"},
         {{.input = "a.png", .output = "out/a.s", .label = "a"},
          {.input = "b/c.png", .output = "out/c.s", .label = "c"}}},
        {"tiles as binary: tiles, map and palette named from the output",
         {"-t", "4", "-o", "bg.bin", "bg.png"},
         {{.input = "bg.png",
           .output = "bg.bin",
           .tiles = "bg.img.bin",
           .map = "bg.map.bin",
           .palette = "bg.pal.bin",
           .label = "bg"}}},
        {"tiles without a map",
         {"-t", "4", "--map", "none", "-o", "spr.bin", "spr.png"},
         {{.input = "spr.png",
           .output = "spr.bin",
           .tiles = "spr.img.bin",
           .palette = "spr.pal.bin",
           .label = "spr"}}},
        {"a header and a label given",
         {"-f", "c", "--header", "--name", "title", "t.png"},
         {{.input = "t.png", .output = "t.c", .header = "t.h", .label = "title"}}},
        {"a preview beside the input",
         {"-f", "bin", "--preview", "p.png", "photo.png"},
         {{.input = "photo.png", .output = "photo.bin", .preview = "p.png", .label = "photo"}}},
    };
    for (const Plan& plan : plans) {
        SCOPED_TRACE(plan.what);
        const std::vector<Job> jobs = lumaqc::PlanJobs(OptionsOf(plan.arguments));
        ASSERT_EQ(jobs.size(), plan.jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(jobs[i].input);
            EXPECT_EQ(jobs[i].input, plan.jobs[i].input);
            EXPECT_EQ(jobs[i].output, plan.jobs[i].output);
            EXPECT_EQ(jobs[i].header, plan.jobs[i].header);
            EXPECT_EQ(jobs[i].tiles, plan.jobs[i].tiles);
            EXPECT_EQ(jobs[i].map, plan.jobs[i].map);
            EXPECT_EQ(jobs[i].palette, plan.jobs[i].palette);
            EXPECT_EQ(jobs[i].preview, plan.jobs[i].preview);
            EXPECT_EQ(jobs[i].label, plan.jobs[i].label);
        }
    }
}

TEST(LumaqcPlan, APlanThatWouldLoseAFileIsRefusedWithItsReason) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"-f", "c", "-o", "out/", "a/x.png", "b/x.png"},
         "a/x.png and b/x.png would both write out/x.c"},
        {{"-f", "bin", "-o", "x.png", "x.png"}, "x.png would replace the input x.png"},
        {{"-f", "c", "-o", "out/", "a/title.png", "b/titleMap.png"},
         "a/title.png and b/titleMap.png would define names that clash (title..., titleMap...): "
         "give them different names"},
        {{"-t", "4", "-f", "bin", "-o", "-", "bg.png"},
         "tiles as bin are two or three files: give --output a file name"},
    };
    for (const auto& [arguments, message] : refusals) {
        SCOPED_TRACE(message);
        try {
            lumaqc::PlanJobs(OptionsOf(arguments));
            ADD_FAILURE() << "planned";
        } catch (const lumaqc::PlanError& error) {
            EXPECT_EQ(error.message, message);
        }
    }
}

} // namespace
