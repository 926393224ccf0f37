// The host events that the command, file and host-message code raise: each goes to the host's event object by its
// dispatch id when the host gave one, else to the matching C callback, else nowhere.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class EditorFrame;

/// The host's dispatch ids of its events.
enum class HostEvent : long {
    SaveQuestion = 2,
    DebugPrint = 3,
    DebugTrace = 4,
    DesignModeChanging = 5,
    DoEvents = 6,
    Caption = 7,
    ChooseFile = 8,
    HelpForWord = 9,
    MapMacroName = 10,
    NewInstance = 11,
    Notification = 12,
    SheetActivated = 13,
    CommandHook = 14,
    ModalOwner = 15,
    ModuleProperties = 16,
    ReadModule = 17,
    Status = 18,
    FormHeader = 19,
    HostWindow = 20,
    WriteModule = 21,
    DebuggerText = 24,
};

/// The host's answer to the save question: go on without asking, refuse, or let the frame ask the user.
enum class SaveAnswer { GoOn, Refuse, AskUser };
SaveAnswer AskHostSaveQuestion(EditorFrame& frame, int position);

/// True when the host carried out the command with that host code itself.
bool HostTakesCommand(EditorFrame& frame, int code);

/// The host's caption of a module; false when the host gave none.
bool AskHostCaption(EditorFrame& frame, const wchar_t* name, WString& caption);

/// True when the host showed help on the word itself.
bool HostShowsHelp(EditorFrame& frame, const wchar_t* topic);

/// A file the host chose for opening or saving; false when it chose none.
bool AskHostFile(EditorFrame& frame, bool open, WString& name);

/// The text of a host module; false when the host has no such module.
bool ReadHostModule(EditorFrame& frame, const wchar_t* name, WString& text);

/// The header the host wants a form-file module to have, given the one it has (from its VERSION line on); false
/// when the host gave none.
bool AskHostFormHeader(EditorFrame& frame, const wchar_t* name, const wchar_t* header, WString& answer);

/// False when the host did not take the text.
bool WriteHostModule(EditorFrame& frame, const wchar_t* name, const wchar_t* text);

/// Tells the host which sheet is current now (1-based, 0 when none).
void TellHostSheetActivated(EditorFrame& frame, int position);

/// A notification code for the host (its event 12, or the notify callback).
void TellHost(EditorFrame& frame, int code);

} // namespace kvb::ide
