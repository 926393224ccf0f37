// Writes random typed macros for comparing the two forms of the engine's code. A program ends, and prints the same on
// every run: its loops count to small bounds, its procedures call only those written before them, or themselves with a
// smaller depth, and it asks nothing of the clock or the machine.
#pragma once

#include <cstdint>
#include <string>

namespace test {

struct TypedProgram {
    std::string main;    ///< the module with Sub Main, which uses the class by the name kChangerModule
    std::string changer; ///< a class whose default property changes the text that an append is building
};

inline constexpr char kChangerModule[] = "changer.cls";

/// The same seed gives the same program on every machine.
TypedProgram WriteTypedProgram(uint32_t seed);

} // namespace test
