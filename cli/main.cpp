// Start-up of lumaqc: the command line, the plan of outputs and the batch, with no display and no
// application object.
#include "Batch.h"
#include "Console.h"
#include "Options.h"
#include "Platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int UsageStatus = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "lumaqc: %s\nTry 'lumaqc --help' for more information.\n",
                 message.c_str());
    return UsageStatus;
}

} // namespace

int main(int argc, char* argv[]) {
    const lumaqc::ParsedCommandLine parsed =
        lumaqc::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (parsed.action) {
    case lumaqc::ParsedCommandLine::Action::Help:
    case lumaqc::ParsedCommandLine::Action::Version:
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    case lumaqc::ParsedCommandLine::Action::UsageError:
        return UsageError(parsed.text.toStdString());
    case lumaqc::ParsedCommandLine::Action::Run:
        break;
    }
    const lumaqc::Options& options = parsed.options;
    std::vector<lumaqc::Job> jobs;
    try {
        jobs = lumaqc::PlanJobs(options);
    } catch (const lumaqc::PlanError& error) {
        return UsageError(error.message);
    }
    lumaqc::KeepFreedMemory();
    const bool terminal = lumaqc::StandardErrorIsTerminal();
    const lumaqc::StandardErrorCapture capture;
    lumaqc::Console console(options.quiet, options.verbose, terminal, capture.Real());
    return lumaqc::RunJobs(options, jobs, console, capture);
}
