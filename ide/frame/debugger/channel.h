// The editor's side of the debugger protocol: the texts it sends to the engine (or, in remote mode, to the host),
// the replies it reads back, and the state it keeps of an engine it can only see through those replies.
//
// A request is a word, optional decimal numbers and an optional module name in double quotes; a reply is '!', a
// word, arguments on the first line, then CR LF and data lines of "Name=value". Every text travels with an id.
#pragma once

#include "ide/editor/text/wstring.h"
#include "ide/frame/window/pending_update.h"

namespace kvb::ide {

class EditorFrame;
class Sheet;

namespace debugger {

/// The ids a text travels with.
constexpr int kIdAllEditors = -1; // run control, whose replies any editor may act on, and notifications
constexpr int kIdRemoteOwn = -2;  // this editor's own requests in remote mode
constexpr int kIdLocalOwn = -3;   // this editor's own requests otherwise
constexpr int kIdStepTo = 1;

/// The id of requests whose replies only this editor reads.
int OwnId(const EditorFrame& frame);

// ---- Sending and receiving ----

/// Delivers one text: to the local engine, or to the host in remote mode (and, from a synchronized code unit, to
/// the host as well). A null text does nothing; `length` -1 takes the text to its terminator, any other length
/// takes it whole (a reply may carry NUL characters in its data).
void SendAction(EditorFrame& frame, const wchar_t* text, int id, int length = -1);
/// A text for this editor: a query about its popups, a request for the engine, or a reply.
void DeliverLocally(EditorFrame& frame, const wchar_t* text, int id, int length = -1);
/// Splits a reply and runs its handler; replies are held while the host asks for it. NUL characters in the reply
/// arrive as U+0001, as the engine writes every other control character of a value.
void HandleReply(EditorFrame& frame, const wchar_t* text, int length = -1);
/// word " {" number "," language "} " text, under the editor's own id.
void SendSheetCommand(EditorFrame& frame, const wchar_t* word, int number, const wchar_t* text);
/// The host's texts for the editor (a remote engine's replies, or a remote front end's requests); 1 refuses.
LRESULT ReceiveHostText(EditorFrame& frame, int id, const wchar_t* text);
/// Switches remote mode; always answers 0.
LRESULT SwitchRemote(EditorFrame& frame, bool remote);
/// The requests that pending updates 0x100000 to 0x800000 stand for.
void ServeRemoteUpdate(EditorFrame& frame, PendingUpdate update);

// ---- Reading reply data ----

/// The value of the line "name=value" that starts the data or follows a CR LF; "\r\n" written out becomes CR LF.
WString GetDataValue(const wchar_t* data, const wchar_t* name);
/// The same, read as a signed decimal number (0 when absent or not numeric).
int GetDataInt(const wchar_t* name, const wchar_t* data);
/// The name between the first two double quotes, and the arguments without it.
void SplitQuotedName(const wchar_t* arguments, WString& rest, WString& name);

// ---- The engine's state, local or cached ----

bool IsPaused(EditorFrame& frame);
bool IsRunning(EditorFrame& frame);
bool IsStopped(EditorFrame& frame);
/// Whether execution is under way: active, or in event mode with a module loaded and not stopped.
bool IsExecuting(EditorFrame& frame);
int StackDepth(EditorFrame& frame);

// ---- Breakpoints and module text ----

/// Gives the marks of sheets whose module the engine has just loaded to the engine.
void ApplyBreakpoints(EditorFrame& frame);
/// Forgets the remote error text and every sheet's execution line.
void ClearExecutionLines(EditorFrame& frame);
/// The text of a module for the engine: the open sheet's (header, references and code), a remote engine's, the
/// host's or the file's.
WString ReadMacroText(EditorFrame& frame, const wchar_t* name, bool useSheet);
/// Sends "?read" and "?breaks" for a module.
void RequestModule(EditorFrame& frame, const wchar_t* name);

// ---- Handlers that the code unit's notifications run as well ----

enum class Event {
    Begin,
    End,
    Pause,
    Resume,
    MacroBegin,
    MacroEnd,
    ErrorThrown,
    EventModeChanged,
    DebugClear,
    Errors,
};
/// Runs the handler of the reply that stands for the event, with the arguments given and no data.
void RunEventHandler(EditorFrame& frame, Event event, const wchar_t* arguments);

} // namespace debugger
} // namespace kvb::ide
