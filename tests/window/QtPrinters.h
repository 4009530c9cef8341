// Readable failure output for the Qt strings the tests compare; every test file that compares
// them includes this, or gtest's printers would differ between files.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
