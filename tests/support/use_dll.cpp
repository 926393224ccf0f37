// Prepares a test program that uses the DLL.
#include <korvane/automation.h>

/// A failure box would wait for ever.
void PrepareLibrary() { OA_IgnoreDialogsSet(TRUE); }
