// The entry point of every doctest program.
#define DOCTEST_CONFIG_IMPLEMENT
// Wine's own report of a crash has a backtrace, and doctest's has none.
#define DOCTEST_CONFIG_NO_WINDOWS_SEH
#include "tests/support/faults_after_tests.h"

#include <doctest.h>

#include <ole2.h>

void PrepareLibrary();

int main(int count, char** arguments)
{
    PrepareLibrary();
    OleInitialize(nullptr);
    const int status = doctest::Context(count, arguments).run();
    OleUninitialize();
    test::EndOnFaultsFromNowOn();
    return status;
}
