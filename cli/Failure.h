// The one failure type of lumaqc: what a command line, a plan or a grit line cannot do.
#pragma once

#include "engine/Exception.h"

#include <string>

namespace lumaqc {

/// A failure lumaqc reports as one line, without the picture's name. It is the engine's
/// exception, so that a job's one catch reports it beside the engine's own; whose fault it is
/// follows from where it is caught: at the top of lumaqc's own line it is the command line's
/// (exit status 2, with the pointer to --help), within a job or a grit line the run's (1).
class Failure : public lumaq::Exception {
public:
    explicit Failure(const std::string& text) : lumaq::Exception(text), message(text) {}

    std::string message; ///< the line shown, as `what()` gives it
};

} // namespace lumaqc
