// The item kinds: their table values, and reading and writing their source lines.
#include "ide/dialogs/dialog_editor/items.h"

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/editor.h"
#include "ide/dialogs/dialog_editor/source.h"
#include "ide/editor/text/char_class.h"

#include <climits>

namespace kvb::ide::dialogs {

namespace {

struct KeywordCode {
    const wchar_t* keyword;
    int code;
};

// The order in which keywords are compared.
constexpr KeywordCode kKeywords[] = {
    {L"Text", kTextItem},
    {L"TextBox", kTextBoxItem},
    {L"GroupBox", kGroupBoxItem},
    {L"CheckBox", kCheckBoxItem},
    {L"PushButton", kPushButtonItem},
    {L"OptionButton", kOptionButtonItem},
    {L"ComboBox", kComboBoxItem},
    {L"ListBox", kListBoxItem},
    {L"MultiListBox", kMultiListBoxItem},
    {L"DropListBox", kDropListBoxItem},
    {L"OKButton", kOKButtonItem},
    {L"CancelButton", kCancelButtonItem},
    {L"OptionGroup", kOptionGroupLine},
    {L"Picture", kPictureItem},
};

/// A decimal number with an optional minus and nothing else, within the range of an Integer.
bool ParsePlainNumber(const WString& text, int* value)
{
    const wchar_t* unit = text.Text();
    const bool negative = *unit == L'-';
    if (negative) ++unit;
    if (!IdentCharClass::IsDigit(*unit)) return false;
    long long number = 0;
    for (; *unit; ++unit) {
        if (!IdentCharClass::IsDigit(*unit)) return false;
        number = number * 10 + (*unit - L'0');
        if (number > 32768) return false;
    }
    if (negative) number = -number;
    if (number > 32767) return false;
    *value = static_cast<int>(number);
    return true;
}

/// An argument is there to read: a word that neither starts a field nor a comment.
bool AtArgument(const LineScanner& scanner)
{
    return scanner.HasWord() && !scanner.AtComment() && !scanner.Word().Equals(L".");
}

/// A name of identifier characters, or a bracketed name.
bool IsPlainName(const WString& text)
{
    if (text.IsEmpty()) return false;
    if (text.FirstChar() == L'[') return text.LastChar() == L']' && text.FindChar(L']') == text.Length() - 1;
    if (!IdentCharClass::IsLetter(text.FirstChar()) && text.FirstChar() != L'_') return false;
    for (int index = 1; index < text.Length(); ++index)
        if (!text.IsIdentPartAt(index)) return false;
    return true;
}

} // namespace

int DialogItemKeywordCode(const wchar_t* keyword)
{
    if (!keyword || !*keyword) return kNoItem;
    for (const KeywordCode& entry : kKeywords)
        if (EqualsNoCase(keyword, entry.keyword)) return entry.code;
    return kNoItem;
}

WString IncrementTrailingNumber(const WString& text)
{
    int start = text.Length();
    while (start > 0 && text.IsDigitAt(start - 1)) --start;
    long long number = 0;
    for (int index = start; index < text.Length(); ++index) number = number * 10 + (text.CharAt(index) - L'0');
    // A run too long to count on starts again at 2 rather than overflowing.
    if (text.Length() - start > 9) number = 0;
    WString result = text.Left(start);
    wchar_t digits[24];
    _i64tow(number == 0 ? 2 : number + 1, digits, 10);
    result.Append(digits);
    return result;
}

WString SanitizeIdentifier(const wchar_t* text)
{
    if (text && *text == L'[') return WString(text);
    constexpr int kLongest = 255;
    WStringBuilder out;
    for (const wchar_t* unit = text; unit && *unit && out.Length() < kLongest; ++unit) {
        const bool start = IdentCharClass::IsLetter(*unit) || *unit >= 128;
        const bool part = start || IdentCharClass::IsDigit(*unit) || *unit == L'_';
        if (out.Length() == 0 ? start : part) out.AddChar(*unit);
    }
    return out.TakeString();
}

// ---- Grab ----

void Grab::Attach(DialogEditor* editor, bool isNew)
{
    editor_ = editor;
    Initialize(isNew);
}

void Grab::MarkModified() const
{
    if (editor_) editor_->SetModified(true);
}

void Grab::SetRect(const UnitRect& rect)
{
    if (rect == rect_) return;
    rect_ = rect;
    for (WString& text : coordinateText_) text.Free();
    MarkModified();
}

void Grab::SetFieldName(const wchar_t* name) { field_.Assign(name); }

void Grab::SetTitle(const wchar_t* text, bool quoted)
{
    quoted_ = quoted;
    caption_.Assign(text);
}

bool Grab::HasCoordinateText() const
{
    for (const WString& text : coordinateText_)
        if (!text.IsEmpty()) return true;
    return false;
}

void Grab::Initialize(bool isNew)
{
    if (!isNew) return;
    field_.AssignConcat(GetKeyword(), L"1");
    SetTitle(field_.Text(), true);
    if (editor_) editor_->MakeFieldNameUnique(*this);
}

bool Grab::ParseRect(LineScanner& scanner)
{
    int* values[4] = {&rect_.x, &rect_.y, &rect_.w, &rect_.h};
    for (int index = 0; index < 4; ++index) {
        if (!AtArgument(scanner)) return false;
        const WString argument = scanner.ReadArgument(nullptr);
        if (argument.IsEmpty()) return false;
        *values[index] = 0;
        if (!ParsePlainNumber(argument, values[index])) coordinateText_[index] = argument;
    }
    return true;
}

void Grab::ParseTitle(LineScanner& scanner)
{
    if (!AtArgument(scanner)) return;
    bool quoted = false;
    const WString caption = scanner.ReadArgument(&quoted);
    SetTitle(caption.Text(), quoted);
}

void Grab::ParseField(LineScanner& scanner)
{
    if (!scanner.Word().Equals(L".")) return;
    scanner.Advance();
    if (!scanner.HasWord() || scanner.AtComment()) return;
    field_ = scanner.TakeWord();
    const wchar_t after = scanner.Text().CharAt(scanner.WordStart());
    if (after && std::wcschr(L"$%&!#@", after)) {
        fieldSuffix_ = after;
        if (after != L'$' && scanner.Word().Equals(WString(&after, 1).Text())) scanner.Advance();
    }
    RefreshPreview();
}

int Grab::ParseOption(LineScanner& scanner, int fallback)
{
    if (!scanner.HasWord() || scanner.AtComment()) return fallback;
    int value = fallback;
    if (!ParsePlainNumber(scanner.Word(), &value)) value = fallback;
    scanner.Advance();
    return value;
}

bool Grab::ParseArguments(LineScanner& scanner)
{
    if (!ParseRect(scanner)) return false;
    if (HasCaption()) ParseTitle(scanner);
    ParseField(scanner);
    return true;
}

void Grab::ParseComment(LineScanner& scanner)
{
    while (scanner.HasWord() && !scanner.AtComment()) scanner.Advance();
    if (scanner.AtComment()) comment_ = scanner.GetComment();
}

void Grab::WriteText(WStringBuilder& out, const WString& text, bool quoted)
{
    if (!quoted) return out.Add(text.Text());
    WString literal(text);
    literal.Quote();
    out.Add(literal.Text());
}

void Grab::WriteHead(WStringBuilder& out) const
{
    out.Add(GetKeyword());
    out.AddChar(L' ');
    WriteRect(out);
}

void Grab::WriteOptionNumber(WStringBuilder& out, int value)
{
    if (value == 0) return;
    out.AddChar(L',');
    out.AddNumber(value, 10, 0);
}

void Grab::WriteRect(WStringBuilder& out) const
{
    const int values[4] = {rect_.x, rect_.y, rect_.w, rect_.h};
    for (int index = 0; index < 4; ++index) {
        if (index > 0) out.AddChar(L',');
        if (!coordinateText_[index].IsEmpty())
            out.Add(coordinateText_[index].Text());
        else
            out.AddNumber(values[index], 10, 0);
    }
}

void Grab::WriteField(WStringBuilder& out) const
{
    if (field_.IsEmpty()) return;
    out.Add(L",.");
    out.Add(field_.Text());
    if (fieldSuffix_) out.AddChar(fieldSuffix_);
}

void Grab::WriteItemLine(WStringBuilder& out) const
{
    WriteHead(out);
    if (HasCaption()) {
        out.AddChar(L',');
        WriteText(out, caption_, quoted_ || caption_.IsEmpty());
    }
    WriteField(out);
    WriteOptions(out);
}

void Grab::WriteComment(WStringBuilder& out) const
{
    if (comment_.IsEmpty()) return;
    out.Add(L" '");
    out.Add(comment_.Text());
}

// ---- Dialog ----

void Dialog::SetRect(const UnitRect& rect) { Grab::SetRect({0, 0, rect.w, rect.h}); }

bool Dialog::ParseArguments(LineScanner& scanner)
{
    if (scanner.HasWord() && !scanner.AtComment() && !scanner.Word().Equals(L".")) name = scanner.TakeWord();
    WString texts[4];
    int values[4] = {};
    int count = 0;
    for (; count < 4 && AtArgument(scanner); ++count) {
        // After two numbers a third one that starts with a digit says that the first two were the position.
        if (count == 2) {
            const WString& word = scanner.Word();
            const bool digit = word.IsDigitAt(0) || (word.FirstChar() == L'-' && word.IsDigitAt(1));
            if (!digit) break;
        }
        texts[count] = scanner.ReadArgument(nullptr);
        if (ParsePlainNumber(texts[count], &values[count])) texts[count].Free();
    }
    if (count < 2) return false;
    centered = count < 4;
    const int first = centered ? 0 : 2;
    if (!centered) {
        x = values[0];
        y = values[1];
    }
    rect_ = {0, 0, values[first], values[first + 1]};
    coordinateText_[0] = centered ? WString() : texts[0];
    coordinateText_[1] = centered ? WString() : texts[1];
    coordinateText_[2] = texts[first];
    coordinateText_[3] = texts[first + 1];
    ParseTitle(scanner);
    if (AtArgument(scanner)) secondText = scanner.ReadArgument(&secondQuoted);
    if (scanner.Word().Equals(L".")) {
        scanner.Advance();
        if (scanner.HasWord() && !scanner.AtComment()) {
            functionName = scanner.TakeWord();
            functionFromSource = true;
        }
    }
    return true;
}

void Dialog::ParseComment(LineScanner& scanner)
{
    Grab::ParseComment(scanner);
    if (editor_) ReadGridTag(*editor_, comment_);
}

void Dialog::WriteItemLine(WStringBuilder& out) const
{
    out.Add(L"Begin Dialog ");
    out.Add(name.Text());
    out.AddChar(L' ');
    const int values[4] = {x, y, rect_.w, rect_.h};
    for (int index = centered ? 2 : 0; index < 4; ++index) {
        if (index > (centered ? 2 : 0)) out.AddChar(L',');
        if (!coordinateText_[index].IsEmpty())
            out.Add(coordinateText_[index].Text());
        else
            out.AddNumber(values[index], 10, 0);
    }
    if (caption_.IsEmpty()) {
        if (!secondText.IsEmpty()) out.AddChar(L',');
    } else {
        out.AddChar(L',');
        WriteText(out, caption_, quoted_);
    }
    if (!secondText.IsEmpty()) {
        out.AddChar(L',');
        WriteText(out, secondText, secondQuoted);
    }
    if (!functionName.IsEmpty()) {
        out.Add(L",.");
        out.Add(functionName.Text());
    }
}

void Dialog::WriteComment(WStringBuilder& out) const
{
    WString comment(comment_);
    if (editor_) WriteGridTag(*editor_, comment);
    out.Add(comment.Text());
}

// ---- Button ----

void Button::Initialize(bool isNew)
{
    if (kind_ == 0) Grab::Initialize(isNew);
    if (kind_ != 0) {
        WString caption;
        caption.LoadResource(kind_ == 1 ? IDE_STR_OK : IDE_STR_CANCEL, kind_ == 1 ? L"OK" : L"Cancel");
        SetTitle(caption.Text(), true);
    }
    if (editor_ && kind_ == 1) ++editor_->okCount;
    if (editor_ && kind_ == 2) ++editor_->cancelCount;
}

void Button::Leave()
{
    if (editor_ && kind_ == 1) --editor_->okCount;
    if (editor_ && kind_ == 2) --editor_->cancelCount;
    Grab::Leave();
}

Button::~Button() { Leave(); }

// ---- Text and Picture ----

DWORD Text::GetStyle() const { return alignment_ == 1 ? SS_RIGHT : alignment_ == 2 ? SS_CENTER : SS_LEFT; }

void Text::SetAlignment(int alignment)
{
    alignment_ = alignment;
    // The engine takes a Text item's option only after a named field.
    if (alignment_ != 0 && field_.IsEmpty()) {
        field_.Assign(L"Text1");
        if (editor_) editor_->MakeFieldNameUnique(*this);
    }
}

bool Text::ParseArguments(LineScanner& scanner)
{
    if (!Grab::ParseArguments(scanner)) return false;
    const int option = ParseOption(scanner, 0);
    if (option == 1 || option == 2) SetAlignment(option);
    return true;
}

void Text::WriteOptions(WStringBuilder& out) const { WriteOptionNumber(out, alignment_); }

bool Picture::ParseArguments(LineScanner& scanner)
{
    if (!ParseRect(scanner)) return false;
    ParseTitle(scanner);
    if (AtArgument(scanner)) pictureType = ParseOption(scanner, 0);
    ParseField(scanner);
    return true;
}

void Picture::WriteItemLine(WStringBuilder& out) const
{
    WriteHead(out);
    out.AddChar(L',');
    WriteText(out, caption_, quoted_ || caption_.IsEmpty());
    out.AddChar(L',');
    out.AddNumber(pictureType, 10, 0);
    WriteField(out);
}

// ---- TextBox and CheckBox ----

DWORD TextBox::GetStyle() const
{
    switch (kind) {
    case 1: return WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
    case 2: return WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
    case 3: return WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL;
    default: return WS_BORDER | ES_AUTOHSCROLL;
    }
}

void TextBox::RefreshPreview()
{
    quoted_ = true;
    if (!field_.IsEmpty()) return;
    field_.AssignConcat(GetKeyword(), L"1");
    if (editor_) editor_->MakeFieldNameUnique(*this);
}

bool TextBox::ParseArguments(LineScanner& scanner)
{
    if (!ParseRect(scanner)) return false;
    ParseField(scanner);
    const int option = ParseOption(scanner, 0);
    kind = option == 2 ? 2 : option > 0 ? 1 : option < 0 ? 3 : 0;
    return true;
}

void TextBox::WriteOptions(WStringBuilder& out) const
{
    static const wchar_t* const kSuffix[] = {L"", L",1", L",2", L",-1"};
    if (kind >= 0 && kind <= 3) out.Add(kSuffix[kind]);
}

bool CheckBox::ParseArguments(LineScanner& scanner)
{
    if (!Grab::ParseArguments(scanner)) return false;
    const int option = ParseOption(scanner, 0);
    if (option == 1 || option == 2) kind = option;
    return true;
}

void CheckBox::WriteOptions(WStringBuilder& out) const { WriteOptionNumber(out, kind); }

// ---- OptionButton ----

void OptionButton::Initialize(bool isNew)
{
    Grab::Initialize(isNew);
    if (!isNew || !editor_) return;
    const int index = editor_->IndexOf(this);
    if (index > 0) group_ = editor_->Item(index - 1).GetOptionGroup();
    EnsureOptionGroup();
}

void OptionButton::EnsureOptionGroup()
{
    if (!group_.IsEmpty()) return;
    group_.Assign(L"Group1");
    while (editor_ && editor_->OptionGroupInUse(group_.Text(), this)) group_ = IncrementTrailingNumber(group_);
}

bool OptionButton::ParseArguments(LineScanner& scanner)
{
    if (!Grab::ParseArguments(scanner)) return false;
    if (!editor_) return true;
    // Buttons that follow one another without an OptionGroup line share the group the first of them was given.
    group_ = editor_->currentGroup;
    EnsureOptionGroup();
    editor_->currentGroup = group_;
    return true;
}

// ---- the list kinds ----

void ListItem::Initialize(bool isNew)
{
    Grab::Initialize(isNew);
    if (isNew) listArray.Assign(L"ListArray");
}

bool ListItem::ParseArguments(LineScanner& scanner)
{
    if (!ParseRect(scanner)) return false;
    if (AtArgument(scanner)) {
        WString list = scanner.ReadArgument(nullptr);
        WString name(list);
        if (name.Length() >= 2 && name.LastChar() == L')') {
            name.DropLastChar();
            name.TrimRight();
            if (name.LastChar() == L'(') name.DropLastChar();
            name.TrimRight();
        }
        listIsName_ = IsPlainName(name);
        listArray = listIsName_ ? name : list;
    }
    ParseField(scanner);
    const int option = ParseOption(scanner, 0);
    options = option >= 1 && option <= 3 ? option : 0;
    return true;
}

void ListItem::WriteItemLine(WStringBuilder& out) const
{
    WriteHead(out);
    out.AddChar(L',');
    out.Add(listArray.Text());
    if (listIsName_) out.Add(L"()");
    WriteField(out);
    WriteOptions(out);
}

void ListItem::WriteOptions(WStringBuilder& out) const
{
    WriteOptionNumber(out, options >= 1 && options <= 3 ? options : 0);
}

bool ComboBox::ParseArguments(LineScanner& scanner)
{
    if (!ListItem::ParseArguments(scanner)) return false;
    options /= 2;
    return true;
}

void ComboBox::WriteOptions(WStringBuilder& out) const
{
    if (options) out.Add(L",2");
}

DWORD ListBox::GetStyle() const
{
    DWORD style = WS_BORDER | WS_VSCROLL;
    if (options & 1) style |= WS_HSCROLL | LBS_NOINTEGRALHEIGHT;
    return style;
}

Grab* DialogItemFromCode(int code)
{
    switch (code) {
    case kTextItem: return new Text;
    case kTextBoxItem: return new TextBox;
    case kGroupBoxItem: return new GroupBox;
    case kCheckBoxItem: return new CheckBox;
    case kOptionButtonItem: return new OptionButton;
    case kComboBoxItem: return new ComboBox;
    case kListBoxItem: return new ListBox;
    case kDropListBoxItem: return new DropListBox;
    case kPushButtonItem: return new Button(0);
    case kOKButtonItem: return new Button(1);
    case kCancelButtonItem: return new Button(2);
    case kPictureItem: return new Picture;
    case kMultiListBoxItem: return new MultiListBox;
    default: return nullptr;
    }
}

// ---- units and hit testing ----

namespace {

/// What MapDialogRect does with the base units: quarters across, eighths down.
RECT MapUnits(const RECT& rect, DialogBaseUnits units)
{
    return {MulDiv(rect.left, units.x, 4), MulDiv(rect.top, units.y, 8), MulDiv(rect.right, units.x, 4),
            MulDiv(rect.bottom, units.y, 8)};
}

} // namespace

RECT DialogUnitsToPixels(const UnitRect& rect, DialogBaseUnits units)
{
    const RECT mapped = MapUnits({rect.x, 2 * rect.y, rect.w, 2 * rect.h}, units);
    RECT pixels;
    pixels.left = mapped.left / 2;
    pixels.top = mapped.top / 3;
    pixels.right = pixels.left + mapped.right / 2;
    pixels.bottom = pixels.top + mapped.bottom / 3;
    return pixels;
}

UnitRect PixelsToDialogUnits(const RECT& rect, DialogBaseUnits units)
{
    const RECT scale = DialogUnitsToPixels({0, 0, 500, 500}, units);
    const int width = scale.right > 0 ? scale.right : 1;
    const int height = scale.bottom > 0 ? scale.bottom : 1;
    UnitRect result;
    result.x = (rect.left * 500 + 250) / width;
    result.y = (rect.top * 500 + 250) / height;
    result.w = ((rect.right - rect.left) * 500 + 250) / width;
    result.h = ((rect.bottom - rect.top) * 500 + 250) / height;
    if (result.w < 0) result.w = 0;
    if (result.h < 0) result.h = 0;
    return result;
}

RECT GetHandleRect(const RECT& screen, int code)
{
    constexpr int kSize = 5;
    int left = (screen.left + screen.right - kSize) / 2;
    if (code == 10 || code == 13 || code == 16) left = screen.left - kSize;
    if (code == 11 || code == 14 || code == 17) left = screen.right;
    int top = (screen.top + screen.bottom - kSize) / 2;
    if (code == 12 || code == 13 || code == 14) top = screen.top - kSize;
    if (code == 15 || code == 16 || code == 17) top = screen.bottom;
    return {left, top, left + kSize, top + kSize};
}

int HitTest(const Grab& item, const RECT& screen, POINT point)
{
    if (PtInRect(&screen, point)) return 1;
    RECT around = screen;
    InflateRect(&around, 5, 5);
    if (!PtInRect(&around, point)) return 0;
    for (int code : {13, 10, 16, 12, 15, 14, 11, 17}) {
        if (!item.AllowsHitCode(code)) continue;
        const RECT handle = GetHandleRect(screen, code);
        if (PtInRect(&handle, point)) return code;
    }
    return 1;
}

} // namespace kvb::ide::dialogs
