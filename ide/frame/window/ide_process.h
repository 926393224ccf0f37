// What every editor window of the process shares: the library's module and the find-and-replace message (the command
// message is the toolbar's, the platform flags the window layer's). The load hook writes them once; afterwards they
// are only read, from any thread.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

struct IdeProcess {
    HINSTANCE module = nullptr;  // all windows of the environment are registered and created with it
    UINT findReplaceMessage = 0; // "commdlg_FindReplace"
};

const IdeProcess& Ide();

/// Whether a program file is one of the two standalone debugger programs ("kvdcon" or "kvdwin", with or without
/// "32", in any folder), whose message loop ends when their editor closes.
bool IsDebuggerProgramPath(const wchar_t* path);

/// The process part of loading and unloading the library: registers the window classes and messages, sets up the
/// application information and the identifier table. False makes the load fail.
bool IdeProcessAttach(HINSTANCE module);
void IdeProcessDetach(bool processExiting);

} // namespace kvb::ide
