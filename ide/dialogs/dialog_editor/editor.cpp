// The dialog editor's record: its items in order, names and option groups.
#include "ide/dialogs/dialog_editor/editor.h"

namespace kvb::ide::dialogs {

// Keeps the edited dialog's items in one ordered vector, with the selection held as an index that
// inserting, removing and moving each correct. An item taken out is told to leave and then parked
// in a second vector until FreeRemoved clears it, so raw pointers to it stay usable for a while.
// The name searches at the end serve renaming and option groups. The destructor empties both
// vectors itself, so that each Leave still runs on a whole record.
DialogEditor::DialogEditor() : dialog_(std::make_unique<Dialog>()) { dialog_->Attach(this, false); }

DialogEditor::~DialogEditor()
{
    RemoveAllItems();
    FreeRemoved();
}

int DialogEditor::IndexOf(const Grab* item) const
{
    for (int index = 0; index < ItemCount(); ++index)
        if (items_[index].get() == item) return index;
    return kNone;
}

Grab& DialogEditor::InsertItem(Grab* item, int index, bool isNew)
{
    if (index < 0 || index > ItemCount()) index = ItemCount();
    items_.emplace(items_.begin() + index, item);
    // With item 2 selected, an insertion at 2 moves the selection to 3. The dialog's -1 stays,
    // since index is at least 0 here.
    if (selection_ >= index) ++selection_;
    item->Attach(this, isNew);
    return *item;
}

void DialogEditor::RemoveItem(int index)
{
    if (index < 0 || index >= ItemCount()) return;
    items_[index]->Leave();
    removed_.push_back(std::move(items_[index]));
    items_.erase(items_.begin() + index);
    if (selection_ == index)
        selection_ = -1;
    else if (selection_ > index)
        --selection_;
    modified_ = true;
}

void DialogEditor::RemoveAllItems()
{
    // Last first, so that what an item looks up among the others while it goes is still there.
    while (!items_.empty()) {
        items_.back()->Leave();
        removed_.push_back(std::move(items_.back()));
        items_.pop_back();
    }
    selection_ = -1;
}

void DialogEditor::MoveItem(int from, int to)
{
    if (from < 0 || from >= ItemCount() || to < 0 || to >= ItemCount() || from == to) return;
    // The selection follows the item, not its index: with A B C and B selected, moving 0 to 2
    // gives B C A and selection 0.
    const Grab* selected = selection_ >= 0 ? items_[selection_].get() : nullptr;
    std::unique_ptr<Grab> item = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    if (selected) selection_ = IndexOf(selected);
    modified_ = true;
}

bool DialogEditor::FieldNameInUse(const wchar_t* name, const Grab* except) const
{
    for (const auto& item : items_)
        if (item.get() != except && !item->FieldName().IsEmpty() && lstrcmpiW(item->FieldName().Text(), name) == 0)
            return true;
    return false;
}

bool DialogEditor::OptionGroupInUse(const wchar_t* name, const Grab* except) const
{
    for (const auto& item : items_)
        if (item.get() != except && item->GetOptionGroup().Equals(name)) return true;
    return false;
}

void DialogEditor::MakeFieldNameUnique(Grab& item)
{
    if (item.FieldName().IsEmpty()) return;
    while (FieldNameInUse(item.FieldName().Text(), &item)) {
        // Compared before the rename; afterwards a caption equal to the old name could no longer
        // be recognised.
        const bool captionFollows = item.CaptionQuoted() && item.GetControlText().Equals(item.FieldName().Text());
        const WString next = IncrementTrailingNumber(item.FieldName());
        item.SetFieldName(next.Text());
        if (captionFollows) item.SetTitle(next.Text(), true);
    }
    item.RefreshPreview();
}

int DialogEditor::OptionGroupEnd(int index, int direction) const
{
    if (index < 0 || index >= ItemCount()) return index;
    const WString group = Item(index).GetOptionGroup();
    if (group.IsEmpty()) return index;
    const int step = direction ? 1 : -1;
    // With the groups g g g h, index 0 towards the end stops at 2.
    while (index + step >= 0 && index + step < ItemCount() && Item(index + step).GetOptionGroup().Equals(group.Text()))
        index += step;
    return index;
}

} // namespace kvb::ide::dialogs
