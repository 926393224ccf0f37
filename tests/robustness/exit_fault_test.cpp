// A test program whose tests pass, but which faults as it ends, must not pass.
#include <doctest.h>

extern "C" __declspec(dllimport) int ExitFaultLoaded();

TEST_CASE("the library that faults at the end is loaded") { CHECK(ExitFaultLoaded() == 1); }
