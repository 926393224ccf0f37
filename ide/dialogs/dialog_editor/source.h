// Reading a Begin Dialog block of a module into the dialog editor's items, and writing the items back as a block.
#pragma once

#include "ide/dialogs/dialog_editor/editor.h"
#include "ide/frame/window/edit_pane.h"

#include <functional>
#include <vector>

namespace kvb::ide::dialogs {

/// The lines of a module, numbered from 1, and where the caret stands.
class SourceLines {
public:
    virtual ~SourceLines() = default;
    virtual int LineCount() const = 0;
    /// Empty past the last line.
    virtual WString Line(int line) const = 0;
    virtual int CaretLine() const = 0;
};

/// The lines of a text whose lines end in CR LF (or a lone LF).
class TextLines final : public SourceLines {
public:
    TextLines(const wchar_t* text, int caretLine);
    int LineCount() const override { return static_cast<int>(lines_.size()); }
    WString Line(int line) const override;
    int CaretLine() const override { return caret_; }

private:
    std::vector<WString> lines_;
    int caret_;
};

/// The lines of a pane of the editor frame.
class PaneLines final : public SourceLines {
public:
    explicit PaneLines(EditPane pane) : pane_(pane) {}
    int LineCount() const override { return pane_.GetLineCount(); }
    WString Line(int line) const override { return pane_.GetLine(line); }
    int CaretLine() const override { return pane_.GetCaretLine(); }

private:
    EditPane pane_;
};

/// A line ends in a blank and an underscore, and goes on in the next line.
bool ContinuesOnNextLine(const WString& line);

enum class DialogSourceState {
    /// A block stands around the caret; its items are read by LoadDialogItems.
    kFound,
    /// No block: a new dialog, to be inserted before the caret line.
    kNew,
    /// The Begin Dialog line is too damaged to edit.
    kRefused,
};

/// Finds the block around the caret and reads its Begin Dialog line, or sets up a new dialog.
DialogSourceState LoadDialogFromSource(DialogEditor& editor, const SourceLines& source);
/// Reads the block's item lines; lines that are no item are kept for writing back.
void LoadDialogItems(DialogEditor& editor, const SourceLines& source);
/// The item of one line, attached at the end of the item order, or null; `code` receives the keyword's code.
Grab* ParseDialogItemLine(DialogEditor& editor, LineScanner& scanner, int* code);

/// Takes the " %GRID:" tag out of a comment into the grid settings.
void ReadGridTag(DialogEditor& editor, WString& comment);
/// The Begin Dialog line's written comment: " '", the comment and the tag.
void WriteGridTag(const DialogEditor& editor, WString& comment);

/// The whole block, each line ending in CR LF.
WString WriteDialogSource(DialogEditor& editor);

/// Lines first to end - 1 are to be replaced by the text.
struct SourceEdit {
    int firstLine = 1;
    int endLine = 1;
    WString text;
};
/// The block to save in place of the old one; a new dialog comes with the statements that declare and show it.
SourceEdit PrepareDialogSave(DialogEditor& editor);
/// The text with the edit made; for module texts that are not in a window.
WString ApplySourceEdit(const wchar_t* text, const SourceEdit& edit);

/// The skeleton of a dialog function named in the editor, when `ask` agrees; empty otherwise. `language` 2 is the
/// .NET dialect.
WString DialogFunctionSkeleton(DialogEditor& editor, int language, const std::function<bool()>& ask);
/// Saves into a pane: replaces the block and adds the skeleton at the end of the text.
void SaveDialogToSource(DialogEditor& editor, EditPane pane, int language, const std::function<bool()>& ask);

/// The selected item's line, or the whole block when the dialog is selected.
WString CopyDialogItemsText(DialogEditor& editor);
/// Pastes item lines after the selection, or a whole block in place of the dialog; answers whether anything came.
bool PasteDialogItems(DialogEditor& editor, const wchar_t* text);
/// Moves an item one grid step right and down while an item before it has the same rectangle.
void StaggerItem(DialogEditor& editor, Grab& item);

/// The nearest multiple of the grid step.
int SnapToGrid(int value, int step);

} // namespace kvb::ide::dialogs
