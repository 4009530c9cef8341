// Start-up of lumaqc: the command line, the plan of outputs and the batch.
#include "cli/Batch.h"
#include "cli/Console.h"
#include "cli/Failure.h"
#include "cli/PosixProcess.h"
#include "cli/grit/GritFront.h"
#include "cli/options/Options.h"
#include "cli/outputs/DependencyFile.h"
#include "cli/outputs/InterruptCleanup.h"

#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int UsageStatus = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "lumaqc: %s\nTry 'lumaqc --help' for more information.\n",
                 lumaqc::Printable(lumaqc::WithShortQuotes(message)).c_str());
    return UsageStatus;
}

int Main(int argc, char* argv[]) {
    lumaqc::KeepFreedMemory();
    lumaqc::GuardStandardStreams();
    lumaqc::HandleInterruptions();
    // A multi-call start: under grit's name, or after --grit, the rest of the line is grit's.
    if (argc > 0 && lumaqc::grit::StartedAsGrit(argv[0]))
        return lumaqc::grit::RunGrit(std::vector<std::string>(argv + 1, argv + argc), stderr);
    if (argc > 1 && std::string(argv[1]) == "--grit")
        return lumaqc::grit::RunGrit(std::vector<std::string>(argv + 2, argv + argc), stderr);
    const lumaqc::ParsedCommandLine parsed =
        lumaqc::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (parsed.action) {
    case lumaqc::ParsedCommandLine::Action::Help:
    case lumaqc::ParsedCommandLine::Action::Version:
        std::fputs(parsed.text.c_str(), stdout);
        return 0;
    case lumaqc::ParsedCommandLine::Action::UsageError:
        return UsageError(parsed.text);
    case lumaqc::ParsedCommandLine::Action::Run:
        break;
    }
    const lumaqc::Options& options = parsed.options;
    const std::vector<lumaqc::Job> jobs = lumaqc::PlanJobs(options);
    // Data written to standard output must not be interleaved with the verbose lines.
    const bool dataOnStandardOutput = lumaqc::StreamDescriptor(options.output.path) == 1 ||
                                      lumaqc::StreamDescriptor(options.preview.path) == 1;
    lumaqc::Console console(options.quiet, options.verbose, lumaqc::StandardErrorIsTerminal(),
                            stderr, dataOnStandardOutput ? stderr : stdout);
    int status = lumaqc::RunJobs(options, jobs, console);
    // A failed run leaves the old dependency file: the build runs it again all the same.
    if (status == 0 && options.dependencies.write &&
        !lumaqc::WriteDependencyFile(lumaqc::DependencyFilePath(options.dependencies, jobs.front()),
                                     options.dependencies, lumaqc::OutputsOfRun(options, jobs),
                                     options.inputs, console))
        status = 1;
    // Standard output may hold the data itself: a failure to write it out is the run's failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        console.Error({}, "cannot write standard output");
        return 1;
    }
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        return Main(argc, argv);
    } catch (const lumaqc::Failure& failure) {
        // Each job reports its own failures: what reaches here is a plan the line asks for.
        return UsageError(failure.message);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
        // A thread that cannot start: the address space or the process limit is used up.
    }
    std::fprintf(stderr, "lumaqc: %s\n", lumaqc::OutOfMemory);
    return 1;
}
