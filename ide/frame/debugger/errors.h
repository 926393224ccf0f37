// Reporting macro errors: the properties of the current error, the location it opens and marks, the message it
// shows, a host's own errors; and the event-handler code that the engine or the user asks the editor to show.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

#include <korvane/editor.h>

namespace kvb::ide {

class EditorFrame;

/// The error a frame shows while one display runs; it takes the place of the code unit's error properties.
class ErrorOverride {
public:
    WString moduleName;
    long helpContext = 0;
    WString helpFile;
    WString lineText;
    long lineNumber = 0;
    long number = 0;
    int16_t offset = -1;
    WString description;
    WString source;
};

/// An error a host hands the frame.
struct ErrorRecord {
    long scode = 0;
    long code = 0; // the low 16 bits are the number shown
    WString description;
    WString source;
    long helpContext = 0;
    WString helpFile;
};

namespace errors {

enum class Property { MacroName, HelpContext, HelpFile, Line, LineNum, Number, Offset, Desc, Source };
/// A text property of the current error: from the override, the remote error text or the code unit.
WString GetErrorText(EditorFrame& frame, Property property);
/// A numeric property (HelpContext, LineNum, Number, Offset; -1 for an absent offset).
long GetErrorNumber(EditorFrame& frame, Property property);

/// Shows the current error; false when there is none to show.
bool ShowError(EditorFrame& frame, bool askHost);
struct Location {
    WString module;
    long number = 0;
    WString description;
    WString lineText;
    long line = 0;
    int offset = -1;
    bool markExecutionLine = false;
    bool useMessageBox = false;
    const ErrorRecord* record = nullptr;
};
/// Opens the module's sheet at the location and reports the description; true when the location was shown.
bool ShowErrorLocation(EditorFrame& frame, Location location);
bool ShowErrorRecord(EditorFrame& frame, const ErrorRecord* record);
/// The record a host hands over with its control message.
bool ShowHostErrorRecord(EditorFrame& frame, const JM_ERRORRECORD* record);
bool ShowErrorObject(EditorFrame& frame, IDispatch* error);
/// The message box text of an error that has no location to show.
WString FormatErrorMessage(EditorFrame& frame, const wchar_t* module, long line, const wchar_t* lineText, int offset,
                           long number, const wchar_t* description);

/// The frame's object expression evaluated locally; null in remote mode or without a code unit.
IDispatch* EvaluateObject(EditorFrame& frame, const wchar_t* expression);

// ---- Event-handler code ----

WString GetHandlerPrototypes(EditorFrame& frame, const wchar_t* handler);
WString EventHandlerPrototype(EditorFrame& frame, const wchar_t* object, const wchar_t* event);
/// Splits a handler name at its last '_' into object and event when the pair has a prototype.
WString IsEventHandlerName(EditorFrame& frame, WString& name);
void GoToOrCreateProcedure(EditorFrame& frame, const wchar_t* object, const wchar_t* procedure, bool any);
/// "module|object_event": shows the module, then goes to the handler or creates it.
void EditEventCode(EditorFrame& frame, const wchar_t* handler, bool any);
WString LoadStringReplace(EditorFrame& frame, int id, const wchar_t* key, const wchar_t* value);

/// The name a module names another by, as one full name (a file path) or the host's mapping.
WString MapMacroName(EditorFrame& frame, const wchar_t* name, const wchar_t* baseName);

} // namespace errors
} // namespace kvb::ide
