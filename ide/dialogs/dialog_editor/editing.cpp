// Selecting, ordering, deleting and dragging items, and the values the property dialogs take back.
#include "ide/dialogs/dialog_editor/editing.h"

#include "ide/dialogs/dialog_editor/source.h"

namespace kvb::ide::dialogs {

namespace {

int Step(int direction) { return direction == kTowardsEnd ? 1 : -1; }

bool InRange(const DialogEditor& editor, int index) { return index >= 0 && index < editor.ItemCount(); }

} // namespace

void SelectAdjacent(DialogEditor& editor, int direction)
{
    const int selected = editor.Selection();
    if (selected < 0) {
        if (editor.ItemCount() > 0) editor.Select(direction == kTowardsEnd ? 0 : editor.ItemCount() - 1);
        return;
    }
    const int next = selected + Step(direction);
    editor.Select(InRange(editor, next) ? next : -1);
}

void SelectAdjacentGroup(DialogEditor& editor, int direction)
{
    if (editor.ItemCount() == 0) return;
    const int wrap = direction == kTowardsEnd ? 0 : editor.ItemCount() - 1;
    int next = wrap;
    if (editor.Selection() >= 0) {
        next = editor.OptionGroupEnd(editor.Selection(), direction) + Step(direction);
        if (!InRange(editor, next)) next = wrap;
    }
    editor.Select(editor.OptionGroupEnd(next, kTowardsBegin));
}

void SelectWithinGroup(DialogEditor& editor, int direction)
{
    const int selected = editor.Selection();
    if (selected < 0 || editor.OptionGroupEnd(selected, direction) == selected) return;
    editor.Select(selected + Step(direction));
}

void MoveSelected(DialogEditor& editor, int direction)
{
    const int selected = editor.Selection();
    if (selected < 0) return;
    const WString group = editor.Item(selected).GetOptionGroup();
    const int neighbour = selected + Step(direction);
    if (!group.IsEmpty() && InRange(editor, neighbour) &&
        editor.Item(neighbour).GetOptionGroup().Equals(group.Text())) {
        editor.MoveItem(selected, neighbour);
        return;
    }
    const int first = editor.OptionGroupEnd(selected, kTowardsBegin);
    const int last = editor.OptionGroupEnd(selected, kTowardsEnd);
    const int target = direction == kTowardsEnd ? last + 1 : first - 1;
    if (!InRange(editor, target)) return;
    // Past the target's whole group, so that no group is split in two.
    const int count = last - first + 1;
    if (direction == kTowardsEnd) {
        const int targetEnd = editor.OptionGroupEnd(target, kTowardsEnd);
        for (int moved = 0; moved < count; ++moved) editor.MoveItem(first, targetEnd);
    } else {
        const int targetStart = editor.OptionGroupEnd(target, kTowardsBegin);
        for (int moved = 0; moved < count; ++moved) editor.MoveItem(first + moved, targetStart + moved);
    }
    editor.SetModified(true);
}

void DeleteSelected(DialogEditor& editor)
{
    const int selected = editor.Selection();
    if (selected < 0) return;
    editor.RemoveItem(selected);
    editor.Select(selected - 1);
}

int ControlIndex(const DialogEditor& editor, const Grab& item, bool countLines)
{
    const int position = editor.IndexOf(&item);
    if (position < 0) return -1;
    int index = position;
    WString group;
    for (int at = 0; at <= position; ++at) {
        const Grab& each = editor.Item(at);
        const WString own = each.GetOptionGroup();
        if (!own.IsEmpty() && !own.Equals(group.Text())) ++index;
        group = own;
        if (countLines) index += each.LeadingLineCount();
    }
    return index;
}

int PushButtonNumber(const DialogEditor& editor, const Grab& item)
{
    if (!item.IsPushButton()) return -2;
    int number = 0;
    for (int at = 0; at < editor.ItemCount(); ++at) {
        if (editor.Item(at).IsPushButton()) ++number;
        if (&editor.Item(at) == &item) break;
    }
    return number;
}

WString ItemDescription(const DialogEditor& editor, const Grab& item)
{
    WStringBuilder out;
    const int index = ControlIndex(editor, item, false);
    if (index >= 0) {
        out.AddNumber(index, 10, 0);
        out.Add(L": ");
    }
    const int number = PushButtonNumber(editor, item);
    if (number > 0) {
        out.AddChar(L'[');
        out.AddNumber(number, 10, 0);
        out.Add(L"] ");
    }
    item.WriteItemLine(out);
    item.WriteComment(out);
    return out.TakeString();
}

UnitRect SnapRect(const DialogEditor& editor, const UnitRect& rect)
{
    if (!editor.grid.snap) return rect;
    return {SnapToGrid(rect.x, editor.grid.width), SnapToGrid(rect.y, editor.grid.height),
            SnapToGrid(rect.w, editor.grid.width), SnapToGrid(rect.h, editor.grid.height)};
}

RECT DragPixels(const RECT& start, int mode, int dx, int dy, const RECT& bounds)
{
    RECT r = start;
    if (mode == kDragMove) {
        if (r.left + dx < bounds.left) dx = bounds.left - r.left;
        if (r.right + dx > bounds.right) dx = bounds.right - r.right;
        if (r.top + dy < bounds.top) dy = bounds.top - r.top;
        if (r.bottom + dy > bounds.bottom) dy = bounds.bottom - r.bottom;
        OffsetRect(&r, dx, dy);
        return r;
    }
    const bool left = mode == 10 || mode == 13 || mode == 16 || (mode == kDragCreate && dx < 0);
    const bool right = mode == 11 || mode == 14 || mode == 17 || (mode == kDragCreate && dx >= 0);
    const bool top = mode == 12 || mode == 13 || mode == 14 || (mode == kDragCreate && dy < 0);
    const bool bottom = mode == 15 || mode == 16 || mode == 17 || (mode == kDragCreate && dy >= 0);
    if (left) r.left += dx;
    if (right) r.right += dx;
    if (top) r.top += dy;
    if (bottom) r.bottom += dy;
    auto hold = [](LONG& edge, LONG low, LONG high) { edge = edge < low ? low : edge > high ? high : edge; };
    hold(r.left, bounds.left, bounds.right);
    hold(r.right, bounds.left, bounds.right);
    hold(r.top, bounds.top, bounds.bottom);
    hold(r.bottom, bounds.top, bounds.bottom);
    constexpr int kSmallest = 5;
    if (r.right - r.left < kSmallest) {
        if (left)
            r.left = r.right - kSmallest;
        else
            r.right = r.left + kSmallest;
    }
    if (r.bottom - r.top < kSmallest) {
        if (top)
            r.top = r.bottom - kSmallest;
        else
            r.bottom = r.top + kSmallest;
    }
    return r;
}

UnitRect DialogDragResult(const DialogEditor& editor, const UnitRect& start, int mode, int dxUnits, int dyUnits)
{
    UnitRect result = start;
    if (mode == 11 || mode == 17) result.w += dxUnits;
    if (mode == 15 || mode == 17) result.h += dyUnits;
    result = SnapRect(editor, result);
    for (int index = 0; index < editor.ItemCount(); ++index) {
        const UnitRect& item = editor.Item(index).Rect();
        if (result.w < item.x + item.w) result.w = item.x + item.w;
        if (result.h < item.y + item.h) result.h = item.y + item.h;
    }
    return result;
}

UnitRect PropertyRect(const DialogEditor& editor, int x, int y, int w, int h)
{
    return {x < 0 ? 0 : x, y < 0 ? 0 : y, w < editor.grid.width ? editor.grid.width : w,
            h < editor.grid.height ? editor.grid.height : h};
}

void RenameOptionGroup(DialogEditor& editor, int index, const wchar_t* typed)
{
    if (!InRange(editor, index)) return;
    const WString name = SanitizeIdentifier(typed);
    Grab* button = &editor.Item(index);
    const WString old = button->GetOptionGroup();
    if (name.IsEmpty() || name.Equals(old.Text())) return;
    int groupFirst = -1, groupLast = -1;
    for (int at = 0; at < editor.ItemCount(); ++at) {
        if (at == index || !editor.Item(at).GetOptionGroup().Equals(name.Text())) continue;
        if (groupFirst < 0) groupFirst = at;
        groupLast = at;
    }
    if (groupFirst >= 0) {
        // Into the other group's run, next to it.
        if (groupFirst < index)
            editor.MoveItem(index, groupLast + 1);
        else
            editor.MoveItem(index, groupFirst - 1);
        button->SetOptionGroup(name.Text());
    } else {
        for (int at = 0; at < editor.ItemCount(); ++at)
            if (editor.Item(at).GetOptionGroup().Equals(old.Text())) editor.Item(at).SetOptionGroup(name.Text());
    }
    editor.SetModified(true);
}

int ClampGridStep(int value) { return value < 2 ? 2 : value > 50 ? 50 : value; }

} // namespace kvb::ide::dialogs
