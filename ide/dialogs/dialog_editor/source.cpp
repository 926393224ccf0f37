// The dialog's source block: finding it around the caret, reading it line by line into items and writing it back
// in the editor's own layout.
#include "ide/dialogs/dialog_editor/source.h"

#include "ide/dialogs/dialog_editor/dialog_strings.h"

namespace kvb::ide::dialogs {

namespace {

/// The physical lines from `first` joined wherever a line ends in " _"; `last` receives the last line used and
/// `original` (when given) the lines as they stand, CR LF between them.
WString ReadLogicalLine(const SourceLines& source, int first, int* last, WString* original)
{
    int line = first;
    WString joined = source.Line(line);
    if (original) *original = joined;
    // Each pass drops only the underscore; the blank before it stays and keeps the joined words
    // apart. "Text 1, _" followed by "2" becomes "Text 1, 2". On the last line of the source the
    // underscore is left in place, since there is nothing to join.
    while (ContinuesOnNextLine(joined) && line < source.LineCount()) {
        joined.DropLastChar();
        const WString next = source.Line(++line);
        joined.Append(next);
        if (original) {
            original->Append(L"\r\n");
            original->Append(next);
        }
    }
    if (last) *last = line;
    return joined;
}

/// A literal that the line does not close before its end or its comment.
bool HasOpenLiteral(const wchar_t* line)
{
    // A doubled quote inside a literal flips the state twice and so leaves it unchanged. An
    // apostrophe starts the comment only outside a literal, so quotes behind it are not counted.
    bool inLiteral = false;
    for (const wchar_t* unit = line; *unit; ++unit) {
        if (*unit == L'"') inLiteral = !inLiteral;
        if (*unit == L'\'' && !inLiteral) break;
    }
    return inLiteral;
}

void AddLine(WStringBuilder& out, const wchar_t* text)
{
    out.Add(text);
    out.Add(L"\r\n");
}

/// The Begin Dialog line's arguments and comment, into the dialog; false when they are unusable.
bool ReadDialogLine(DialogEditor& editor, LineScanner& scanner)
{
    if (HasOpenLiteral(scanner.Text().Text())) return false;
    Dialog& dialog = editor.GetDialog();
    if (!dialog.ParseArguments(scanner)) return false;
    dialog.ParseComment(scanner);
    return true;
}

} // namespace

bool ContinuesOnNextLine(const WString& line)
{
    // The length check comes first because the blank is looked up two characters from the end. A
    // lone "_" or a name ending in "_" does not continue.
    const int length = line.Length();
    return length >= 2 && line.CharAt(length - 1) == L'_' && IsBlankChar(line.CharAt(length - 2));
}

int SnapToGrid(int value, int step)
{
    // A step below 1 would divide by zero, so the value passes unchanged. Negative values are
    // rounded by magnitude, because integer division cuts toward zero: with step 5, 7 gives 5, 8
    // gives 10 and -8 gives -10. For an even step a tie goes away from zero: with step 4, 6 gives
    // 8.
    if (step < 1) return value;
    const int half = step / 2;
    return value >= 0 ? (value + half) / step * step : -((-value + half) / step * step);
}

// ---- TextLines ----

TextLines::TextLines(const wchar_t* text, int caretLine) : caret_(caretLine)
{
    const wchar_t* start = text ? text : L"";
    // The loop stores a line before it tests for the end, so there is at least one line even for
    // null or empty text, and a text ending in a break has an empty last line: "a\r\n" gives "a"
    // and "".
    for (;;) {
        const wchar_t* end = start;
        while (*end && *end != L'\r' && *end != L'\n') ++end;
        lines_.emplace_back(start, static_cast<int>(end - start));
        if (!*end) break;
        start = end + (end[0] == L'\r' && end[1] == L'\n' ? 2 : 1);
    }
}

WString TextLines::Line(int line) const { return line >= 1 && line <= LineCount() ? lines_[line - 1] : WString(); }

// ---- reading ----

DialogSourceState LoadDialogFromSource(DialogEditor& editor, const SourceLines& source)
{
    const int caret = source.CaretLine() < 1 ? 1 : source.CaretLine();
    editor.firstLine = caret;
    editor.lastLine = caret - 1;
    // The search runs upward from the caret. An End above the caret means that an earlier block or
    // procedure is already closed, so the caret is outside any dialog. On the caret line itself
    // End is passed over, which lets a caret on End Dialog find its own block.
    for (int line = caret; line >= 1; --line) {
        int last = line;
        const WString text = ReadLogicalLine(source, line, &last, nullptr);
        LineScanner scanner(text.Text(), kNone, ScanMode::kSkipPunctuation);
        if (line < caret && EqualsNoCase(scanner.Word().Text(), L"End")) break;
        if (!scanner.Accept(L"Begin")) continue;
        if (!scanner.Accept(L"Dialog")) break;
        if (!ReadDialogLine(editor, scanner)) return DialogSourceState::kRefused;
        editor.firstLine = line;
        // This is the last physical line of the Begin Dialog statement, continuations included;
        // LoadDialogItems starts reading right after it and later moves it to the end of the
        // block.
        editor.lastLine = last;
        editor.Select(-1);
        editor.loadPending = true;
        return DialogSourceState::kFound;
    }
    const UnitRect rect = editor.GetDialog().GetDefaultRect();
    editor.GetDialog().SetRect({0, 0, SnapToGrid(rect.w, editor.grid.width), SnapToGrid(rect.h, editor.grid.height)});
    editor.Select(-1);
    return DialogSourceState::kNew;
}

Grab* ParseDialogItemLine(DialogEditor& editor, LineScanner& scanner, int* code)
{
    const int found = DialogItemKeywordCode(scanner.Word().Get());
    if (code) *code = found;
    if (found == kNoItem) return nullptr;
    // A group lasts only over option buttons that follow each other; any other keyword ends it.
    // Lines without a keyword have returned before this point, so a blank or comment line between
    // two buttons leaves the group open.
    if (found != kOptionButtonItem) editor.currentGroup.Free();
    // A second OK or Cancel button does not become an item. Null is returned with the keyword's
    // code set, so LoadDialogItems keeps the line as text.
    if ((found == kOKButtonItem && editor.okCount > 0) || (found == kCancelButtonItem && editor.cancelCount > 0))
        return nullptr;
    scanner.Advance();
    if (found == kOptionGroupLine) {
        if (scanner.Word().Equals(L".")) {
            scanner.Advance();
            if (scanner.HasWord() && !scanner.AtComment()) editor.currentGroup = scanner.Word();
        }
        return nullptr;
    }
    // A line cut short inside a literal is kept as it stands rather than guessed at.
    if (HasOpenLiteral(scanner.Text().Text())) return nullptr;
    Grab& item = editor.InsertItem(DialogItemFromCode(found), kNone, false);
    // The item has to be in the list before its arguments are read, so a failed parse must take it
    // out again. It was added at the end, hence the last index.
    if (!item.ParseArguments(scanner)) {
        editor.RemoveItem(editor.ItemCount() - 1);
        return nullptr;
    }
    item.ParseComment(scanner);
    return &item;
}

void LoadDialogItems(DialogEditor& editor, const SourceLines& source)
{
    editor.loadPending = false;
    editor.currentGroup.Free();
    const int caret = source.CaretLine();
    int chosen = -1;
    int line = editor.lastLine + 1;
    bool ended = false;
    // ReadLogicalLine moves `line` to the last physical line of the statement, and the loop's
    // increment then steps past it. `start` keeps the first one, for the caret test and for
    // counting the kept lines.
    for (; line <= source.LineCount(); ++line) {
        const int start = line;
        WString original;
        const WString text = ReadLogicalLine(source, start, &line, &original);
        LineScanner scanner(text.Text(), kNone, ScanMode::kSkipPunctuation);
        if (EqualsNoCase(scanner.Word().Text(), L"End")) {
            scanner.Advance();
            if (scanner.Accept(L"Dialog")) {
                editor.lastLine = line;
                editor.endComment.Free();
                while (scanner.HasWord() && !scanner.AtComment()) scanner.Advance();
                if (scanner.AtComment()) editor.endComment = scanner.GetComment();
            } else {
                // Without its End Dialog the block stops short of the End that closes the procedure.
                editor.lastLine = start - 1;
            }
            ended = true;
            break;
        }
        int code = kNoItem;
        if (Grab* item = ParseDialogItemLine(editor, scanner, &code)) {
            // Lines collected since the previous item travel with this one and are written out
            // ahead of it. What is still pending after the last item is written before End Dialog.
            item->SetLeadingLines(std::move(editor.pendingLines), editor.pendingCount);
            editor.pendingLines.Free();
            editor.pendingCount = 0;
        } else if (code != kOptionGroupLine) {
            editor.pendingLines.Append(original.Text());
            editor.pendingLines.Append(L"\r\n");
            editor.pendingCount += line - start + 1;
        }
        // A caret on a line that is no item chooses the item before it, or -1, the dialog itself,
        // when there is none yet. The End line leaves the loop earlier and so never changes the
        // choice.
        if (caret >= start && caret <= line) chosen = editor.ItemCount() - 1;
    }
    if (!ended) editor.lastLine = source.LineCount();
    editor.currentGroup.Free();
    editor.SetModified(false);
    editor.Select(chosen);
}

// ---- grid tag ----

void ReadGridTag(DialogEditor& editor, WString& comment)
{
    // The tag is found in an uppercase copy so that its case does not matter, while the values are
    // read from the comment itself at the same offset. The 6 added below is the length of
    // "%GRID:".
    WString upper(comment);
    upper.ToUpper();
    const int tag = upper.Find(L"%GRID:");
    if (tag < 0) return;
    LineScanner scanner(comment.Text() + tag + 6, kNone, ScanMode::kSkipPunctuation);
    // Values that are missing stay 0, which makes a step 2 and switches a flag off. "Login
    // %GRID:60,7,1" gives width 50, height 7, a shown grid and no snapping, and leaves "Login" as
    // the comment.
    int values[4] = {};
    for (int& value : values)
        if (scanner.HasWord() && !scanner.AtComment()) value = scanner.TakeInt();
    auto clamp = [](int value) { return value < 2 ? 2 : value > 50 ? 50 : value; };
    editor.grid.width = clamp(values[0]);
    editor.grid.height = clamp(values[1]);
    editor.grid.shown = values[2] != 0;
    editor.grid.snap = values[3] != 0;
    comment.Truncate(tag);
    comment.TrimRight();
}

void WriteGridTag(const DialogEditor& editor, WString& comment)
{
    // The result holds the apostrophe and the tag, so it is meant for output only and must not be
    // stored back as the dialog's comment. "Login" with a 4 by 7 grid, shown but not snapping,
    // becomes " 'Login %GRID:4,7,1,0".
    WStringBuilder out;
    out.Add(L" '");
    out.Add(comment.Text());
    out.Add(L" %GRID:");
    out.AddNumber(editor.grid.width, 10, 0);
    out.AddChar(L',');
    out.AddNumber(editor.grid.height, 10, 0);
    out.Add(editor.grid.shown ? L",1" : L",0");
    out.Add(editor.grid.snap ? L",1" : L",0");
    comment = out.TakeString();
}

// ---- writing ----

WString WriteDialogSource(DialogEditor& editor)
{
    WStringBuilder out;
    out.AddChar(L'\t');
    editor.GetDialog().WriteItemLine(out);
    editor.GetDialog().WriteComment(out);
    out.Add(L"\r\n");
    // While writing, the editor's current group holds the group of the item before. It is the same
    // field that parsing uses, so it is emptied before and after the loop.
    editor.currentGroup.Free();
    for (int index = 0; index < editor.ItemCount(); ++index) {
        const Grab& item = editor.Item(index);
        out.Add(item.LeadingLines().Text());
        const WString group = item.GetOptionGroup();
        // A group line is written whenever the group differs from that of the previous item.
        // Buttons of one group must therefore stay adjacent: an ungrouped item between them would
        // make the same OptionGroup line appear twice.
        if (!group.IsEmpty() && !group.Equals(editor.currentGroup.Text())) {
            out.Add(L"\t\tOptionGroup .");
            AddLine(out, group.Text());
        }
        editor.currentGroup = group;
        out.Add(group.IsEmpty() ? L"\t\t" : L"\t\t\t");
        item.WriteItemLine(out);
        item.WriteComment(out);
        out.Add(L"\r\n");
    }
    editor.currentGroup.Free();
    out.Add(editor.pendingLines.Text());
    out.Add(L"\tEnd Dialog");
    if (!editor.endComment.IsEmpty()) {
        out.Add(L" '");
        out.Add(editor.endComment.Text());
    }
    out.Add(L"\r\n");
    return out.TakeString();
}

SourceEdit PrepareDialogSave(DialogEditor& editor)
{
    SourceEdit edit;
    edit.firstLine = editor.firstLine;
    edit.endLine = editor.lastLine + 1;
    edit.text = WriteDialogSource(editor);
    // Only a new dialog has an empty range, since a found block covers at least its Begin Dialog
    // line.
    if (edit.firstLine == edit.endLine) {
        const wchar_t* name = editor.GetDialog().name.Text();
        edit.text.Append(L"\tDim dlg As ");
        edit.text.Append(name);
        edit.text.Append(L"\r\n\tDialog dlg\r\n");
    }
    return edit;
}

WString ApplySourceEdit(const wchar_t* text, const SourceEdit& edit)
{
    const WString whole(text);
    // The offset of a line's start; the text's length past its last line.
    auto offsetOf = [&whole](int line) {
        int offset = 0;
        for (int at = 1; at < line; ++at) {
            const int end = whole.FindAnyOf(L"\r\n", offset);
            if (end < 0) return whole.Length();
            offset = end + (whole.CharAt(end) == L'\r' && whole.CharAt(end + 1) == L'\n' ? 2 : 1);
        }
        return offset;
    };
    const int start = offsetOf(edit.firstLine);
    const int end = offsetOf(edit.endLine);
    WString result = whole.Left(start);
    // A block inserted after a last line without a break must not run into it.
    if (start == whole.Length() && start > 0 && whole.LastChar() != L'\n') result.Append(L"\r\n");
    result.Append(edit.text);
    // If the end lies before the start, the rest is taken from the start, so that no text is
    // repeated.
    result.Append(whole.Mid(end < start ? start : end));
    return result;
}

WString DialogFunctionSkeleton(DialogEditor& editor, int language, const std::function<bool()>& ask)
{
    Dialog& dialog = editor.GetDialog();
    if (dialog.functionName.IsEmpty() || dialog.functionFromSource) return WString();
    // A refusal returns before the flag is set, so the question comes again at the next save.
    if (!ask || !ask()) return WString();
    // Asked once: from now on the function counts as the source's.
    dialog.functionFromSource = true;
    WString skeleton(L"\r\n");
    for (UINT id = IDE_STR_SKELETON_FIRST; id <= IDE_STR_SKELETON_LAST; ++id) {
        WString line;
        line.LoadResource(id);
        skeleton.Append(line.Text());
        skeleton.Append(L"\r\n");
    }
    // The resource lines carry placeholders that are filled in once all are joined: the suffix of
    // the last parameter depends on the dialect, and every <NAME> takes the function's name.
    skeleton.Replace(L", SuppValue%)", language == 2 ? L", SuppValue&)" : L", SuppValue?)");
    skeleton.Replace(L"<NAME>", dialog.functionName.Text());
    return skeleton;
}

void SaveDialogToSource(DialogEditor& editor, EditPane pane, int language, const std::function<bool()>& ask)
{
    const SourceEdit edit = PrepareDialogSave(editor);
    // Both offsets belong to the old text and must be taken before it is replaced. A block that
    // reaches the last line has no following line to ask for, so its end is the length of the
    // text.
    const int start = pane.LineIndex(edit.firstLine);
    int end = edit.endLine > pane.GetLineCount() ? -1 : pane.LineIndex(edit.endLine);
    if (end < 0) end = GetWindowTextLengthW(pane.Window());
    pane.SetSel(start < 0 ? end : start, end, 1);
    pane.ReplaceSel(edit.text.Text(), true);
    const WString skeleton = DialogFunctionSkeleton(editor, language, ask);
    if (skeleton.IsEmpty()) return;
    pane.MoveCaretToEnd();
    pane.ReplaceSel(skeleton.Text(), true);
}

// ---- clipboard ----

WString CopyDialogItemsText(DialogEditor& editor)
{
    // A single item is copied without its leading lines and without an OptionGroup line; only the
    // whole block carries those.
    if (editor.Selection() < 0) return WriteDialogSource(editor);
    WStringBuilder out;
    const Grab& item = editor.SelectedGrab();
    item.WriteItemLine(out);
    item.WriteComment(out);
    out.Add(L"\r\n");
    return out.TakeString();
}

void StaggerItem(DialogEditor& editor, Grab& item)
{
    const int index = editor.IndexOf(&item);
    // A shift can land on an item that this pass has already compared, so passes repeat until one
    // moves nothing. With a 4 by 4 grid and earlier items at 14,14 and 10,10, an equally large
    // item at 10,10 goes to 14,14 in the first pass and to 18,18 in the second.
    for (bool moved = true; moved;) {
        moved = false;
        for (int other = 0; other < index; ++other) {
            if (!(editor.Item(other).Rect() == item.Rect())) continue;
            UnitRect rect = item.Rect();
            rect.x += editor.grid.width;
            rect.y += editor.grid.height;
            item.SetRect(rect);
            moved = true;
        }
    }
}

bool PasteDialogItems(DialogEditor& editor, const wchar_t* text)
{
    if (!text || !*text) return false;
    std::vector<WString> lines;
    for (const wchar_t* start = text; *start;) {
        const wchar_t* end = start;
        while (*end && *end != L'\r') ++end;
        WString line(start, static_cast<int>(end - start));
        if (!lines.empty() && ContinuesOnNextLine(lines.back())) {
            // The underscore is overwritten with a blank before the next line is added, so
            // continued statements reach the parser as one line.
            lines.back().SetCharAt(lines.back().Length() - 1, L' ');
            lines.back().Append(line);
        } else {
            lines.push_back(std::move(line));
        }
        start = *end ? end + 1 : end;
        if (*start == L'\n') ++start;
    }
    bool pastedDialog = false, pasted = false;
    editor.currentGroup.Free();
    for (const WString& line : lines) {
        LineScanner scanner(line.Text(), kNone, ScanMode::kSkipPunctuation);
        if (EqualsNoCase(scanner.Word().Text(), L"Begin")) {
            scanner.Advance();
            if (scanner.Accept(L"Dialog")) {
                // A pasted block replaces everything, including the kept lines of the old dialog,
                // which would otherwise be written into the new one. Its items then simply stay in
                // the order in which they are parsed.
                editor.RemoveAllItems();
                editor.pendingLines.Free();
                editor.pendingCount = 0;
                ReadDialogLine(editor, scanner);
                pastedDialog = pasted = true;
                continue;
            }
            // Begin has been consumed by now, so the scanner restarts for the item parser to see
            // the line from its first word.
            scanner.Init(line.Text(), kNone, ScanMode::kSkipPunctuation);
        }
        Grab* item = ParseDialogItemLine(editor, scanner, nullptr);
        if (!item) continue;
        pasted = true;
        if (pastedDialog) continue;
        const int selected = editor.Selection();
        // An item that joins no group goes after the selection's whole group, which it would otherwise split.
        int at = selected + 1;
        if (item->GetOptionGroup().IsEmpty() && selected >= 0) at = editor.OptionGroupEnd(selected, 1) + 1;
        // Parsing put the item at the end, and it moves from there to its place. As it then
        // becomes the selection, the next pasted line goes behind it and the lines keep their
        // order. Without a selection the first one goes to index 0.
        editor.MoveItem(editor.ItemCount() - 1, at);
        if (!item->GetOptionGroup().IsEmpty()) {
            // A grouped item joins the group of the selection or, failing that, of the item now
            // following it. It keeps its own group when neither has one.
            WString group = selected >= 0 ? editor.Item(selected).GetOptionGroup() : WString();
            if (group.IsEmpty() && at + 1 < editor.ItemCount()) group = editor.Item(at + 1).GetOptionGroup();
            if (!group.IsEmpty()) item->SetOptionGroup(group.Text());
        }
        // This has to follow the move, because StaggerItem compares only with the items before the
        // final position.
        StaggerItem(editor, *item);
        editor.MakeFieldNameUnique(*item);
        editor.Select(at);
    }
    editor.currentGroup.Free();
    if (pasted) editor.SetModified(true);
    return pasted;
}

} // namespace kvb::ide::dialogs
