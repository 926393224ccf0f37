// The dialog editor's record: the items of the dialog being edited, in item order, and what the reading and the
// writing of the dialog's source block need to remember between lines.
#pragma once

#include "ide/dialogs/dialog_editor/items.h"

#include <functional>
#include <memory>
#include <vector>

namespace kvb::ide::dialogs {

struct GridSettings {
    int width = 10;
    int height = 7;
    bool shown = true;
    bool snap = true;
};

class DialogEditor {
public:
    DialogEditor();
    DialogEditor(const DialogEditor&) = delete;
    DialogEditor& operator=(const DialogEditor&) = delete;
    ~DialogEditor();

    Dialog& GetDialog() { return *dialog_; }
    const Dialog& GetDialog() const { return *dialog_; }

    // ---- items, in item order (the dialog is not one of them) ----
    int ItemCount() const { return static_cast<int>(items_.size()); }
    Grab& Item(int index) const { return *items_[index]; }
    int IndexOf(const Grab* item) const;
    /// Takes the item, attaches it and puts it at `index` (-1: at the end).
    Grab& InsertItem(Grab* item, int index, bool isNew);
    /// Takes the item out; the selection goes to the dialog when it was the item. A removed item leaves the editor
    /// at once but is freed only by FreeRemoved, so that a window or a drag that still names it finds it whole.
    void RemoveItem(int index);
    void RemoveAllItems();
    void FreeRemoved() { removed_.clear(); }
    bool HasRemoved() const { return !removed_.empty(); }
    /// The dialog or one of the items: not removed.
    bool Holds(const Grab* item) const { return item && (item == dialog_.get() || IndexOf(item) >= 0); }
    /// Moves an item to a new index among the items.
    void MoveItem(int from, int to);

    /// The selected item: -1 the dialog, else an index into the items.
    int Selection() const { return selection_; }
    void Select(int index) { selection_ = index; }
    Grab& SelectedGrab() { return selection_ < 0 ? static_cast<Grab&>(*dialog_) : Item(selection_); }

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    /// Another item than `except` with this field name, in any letter case.
    bool FieldNameInUse(const wchar_t* name, const Grab* except) const;
    /// Another item than `except` whose option group has this name.
    bool OptionGroupInUse(const wchar_t* name, const Grab* except) const;
    /// Renumbers the field name until no other item has it; a caption that showed the field name follows it.
    void MakeFieldNameUnique(Grab& item);
    /// The last item of the option-group run that starts at `index`, walking towards End Dialog (1) or Begin
    /// Dialog (0); the index itself for an item without group.
    int OptionGroupEnd(int index, int direction) const;

    // ---- source block ----
    int firstLine = 1;
    int lastLine = 0;
    WString pendingLines;
    int pendingCount = 0;
    WString endComment;
    WString currentGroup;
    GridSettings grid;
    int okCount = 0;
    int cancelCount = 0;
    bool loadPending = false;

    // ---- windows, when the editor is shown ----
    /// The item property dialog while it is open, and the item it shows.
    HWND propertyDialog = nullptr;
    Grab* propertyItem = nullptr;
    /// A character typed on the dialog that the property dialog takes as the start of a new caption.
    wchar_t pendingChar = 0;
    /// The font of the property dialog's text fields; none keeps the template's.
    HFONT interfaceFont = nullptr;
    /// Told when the selection's description is to be shown again and the dialog repainted.
    std::function<void()> onChanged;

private:
    std::unique_ptr<Dialog> dialog_;
    std::vector<std::unique_ptr<Grab>> items_;
    std::vector<std::unique_ptr<Grab>> removed_;
    int selection_ = -1;
    bool modified_ = false;
};

} // namespace kvb::ide::dialogs
