// The exception types that the engine raises and the window's error report shows.
#pragma once

#include <stdexcept>
#include <string>

namespace lumaq {

/// Base of every error the program reports to the user; carries the message shown.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

/// A file that cannot be created: "Cannot create file <path>".
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

/// A write that falls short: "Stream write error".
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

/// The silent kind: the error report drops it.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

/// An operation the object cannot do in its state, e.g. reading pixels of a picture that is no
/// bitmap.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

} // namespace lumaq
