// What a sheet and its view ask of the editor frame that owns them. The frame implements it; the model's tests
// implement a small fake, so that sheets, views and the declaration scanner run without a window.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"
#include <korvane/codeunit.h>

#include <cstdint>

namespace kvb::ide {

class IdentTable;
class Sheet;

/// The frame's keyword tables that pretty-listing and colouring consult before a sheet's own.
inline constexpr int kKeywordTableCount = 7;

/// Colour slots of the frame's colour settings that the model and the tab bars read.
inline constexpr int kTextColorSlot = 7;
inline constexpr int kBackgroundColorSlot = 8;

class SheetHost {
public:
    // ---- The engine and the frame's modes ----

    /// The attached code unit, lent; null when none is attached.
    virtual _CodeUnit* CodeUnit() const = 0;
    /// The frame speaks to an engine in another process.
    virtual bool IsRemote() const = 0;
    /// A remote module text or file list is being taken in (the frame's remote read text is not empty).
    virtual bool IsReadingRemoteText() const = 0;
    virtual bool IsReadOnly() const = 0;
    /// The pretty-listing switch of the code pane.
    virtual bool IsPrettyListing() const = 0;
    virtual int TabWidth() const = 0;
    virtual bool TabAsSpaces() const = 0;

    // ---- Refreshes and the debugger ----

    /// ORs pending-update bits into the frame's word (served later, once).
    virtual void RequestUpdate(std::uint32_t bits) = 0;
    /// Sends a debugger text: the word, the numbers that are not -1, and the name in double quotes when given.
    virtual void SendDebugCommand(const wchar_t* word, const wchar_t* name, int id, int first, int second) = 0;
    /// Whether the sheet's macro is loaded or running in the engine; the sheet caches the answer.
    virtual bool IsMacroSheet(Sheet& sheet) = 0;
    /// Toggles the engine's breakpoint at a line of the sheet's macro; false when the engine refuses.
    virtual bool ToggleEngineBreakpoint(Sheet& sheet, int line) = 0;

    // ---- Sheets ----

    virtual Sheet* CurrentSheet() const = 0;
    /// The first code sheet in tab order; the others follow through Sheet::Next.
    virtual Sheet* FirstSheet() const = 0;
    /// The open code sheet of that name (case-insensitive), or null.
    virtual Sheet* FindSheet(const wchar_t* name) const = 0;
    /// A '#Uses name as a module name, resolved against the using module's name.
    virtual WString MapMacroName(const wchar_t* name, const wchar_t* relativeTo) = 0;
    /// A code sheet leaves the frame's list: the frame forgets it wherever it kept it.
    virtual void OnSheetUnlinked(Sheet& sheet) = 0;
    /// Makes a code sheet the current one and shows it in the code pane.
    virtual void ActivateSheet(Sheet& sheet) = 0;
    /// Gives the focus to the sheet's window and refreshes the frame's status.
    virtual void FocusSheet(Sheet& sheet) = 0;
    /// Opens a module named by a '#Uses line; false when it cannot be opened.
    virtual bool OpenUsedModule(const wchar_t* name) = 0;
    /// The file text of a module named by a '#Uses line that no sheet shows; empty when it cannot be read.
    virtual WString ReadUsedModule(const wchar_t*) { return WString(); }

    // ---- Names and tables ----

    /// The engine's tables of the sheet's names are out of date (its name changed).
    virtual void DropEngineTables(Sheet& sheet) = 0;
    /// The current sheet's module-level names changed: rebuild the frame's table of them.
    virtual void RebuildDeclaredNames() = 0;
    /// A sheet read its directives and now has this language (-1 unknown); the frame rebuilds its keyword tables
    /// when they were made for another.
    virtual void OnSheetLanguage(Sheet& sheet, int language) = 0;
    /// One of the keyword tables (0 to kKeywordTableCount - 1); null when it is not loaded.
    virtual const IdentTable* KeywordTable(int index) const = 0;

    // ---- Texts and messages ----

    /// The frame's text for a module kind (0 macro, 1 module, 2 object, 3 class).
    virtual WString GetModuleKindText(int kind, bool localized) = 0;
    /// The frame's name for object modules.
    virtual const wchar_t* ObjectKindName() const = 0;
    /// The caption the sheet's tab shows.
    virtual WString GetSheetCaption(Sheet& sheet) = 0;
    /// A message box with a string of the string table.
    virtual void ShowMessage(UINT stringId) = 0;
    /// An error shown at a line of the sheet's file (header and reference lines counted).
    virtual void ShowErrorAtLine(Sheet& sheet, UINT stringId, int fileLine) = 0;
    virtual void ShowHelpTopic(const wchar_t* helpFile, long topic) = 0;

    // ---- Colours ----

    /// A colour setting of the frame (0 to 11); bit 31 set names a system colour by its low byte.
    virtual COLORREF Color(int slot) const = 0;

    // ---- What the frame answers on top of the above ----

    /// The code unit's default language, 0 without a code unit.
    int GetDefaultLanguage() const;
    /// The language of the current sheet, or the default one without a current sheet.
    int GetCurrentLanguage() const;
    /// Commands for the code unit are queued for its thread.
    bool IsSynchronized() const;
    /// The "KVB.NET" dialect can be used.
    bool OffersNetDialect() const;
    /// Tells the engine of a module's new name, outside remote mode and only with a code unit.
    void RenameMacro(const wchar_t* oldName, const wchar_t* newName);
    /// A quiet evaluation, outside every procedure, that the engine may decline: only constant expressions of
    /// foldable built-ins are evaluated, so that nothing of a macro runs. Empty when declined, in remote mode and
    /// without a code unit.
    WString EvaluateSimple(const wchar_t* expression);
    /// The prototype of an event that the current sheet's module declares, or empty.
    WString FindEventPrototype(const wchar_t* name);
    COLORREF GetBackgroundColor() const { return ResolveColor(Color(kBackgroundColorSlot)); }
    COLORREF GetTextColor() const { return ResolveColor(Color(kTextColorSlot)); }

    /// A colour setting as a colour: bit 31 names the system colour in the low byte.
    static COLORREF ResolveColor(COLORREF setting);

protected:
    ~SheetHost() = default;
};

} // namespace kvb::ide
