// The items of a user dialog as the dialog editor holds them: the dialog itself and each of its controls, with the
// values of its source line (rectangle, caption, field, options, comment) and how to read and write that line.
//
// The items here carry no windows: the editor's window layer shows each one in a grab window of its own and keeps
// the inner control's text in step with the caption, so that a block can be read, edited and written back without
// any window on the screen.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/line_scanner.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"

#include <utility>

namespace kvb::ide::dialogs {

class DialogEditor;

/// The item codes; each is also the id of its palette tool and of its tool text.
enum ItemCode : int {
    kNoItem = 0,
    kSelectTool = 401,
    kTextItem = 402,
    kTextBoxItem = 403,
    kGroupBoxItem = 404,
    kCheckBoxItem = 405,
    kOptionButtonItem = 406,
    kComboBoxItem = 407,
    kListBoxItem = 408,
    kDropListBoxItem = 409,
    kPushButtonItem = 410,
    kOKButtonItem = 411,
    kCancelButtonItem = 412,
    kOptionGroupLine = 413,
    kPictureItem = 414,
    kMultiListBoxItem = 415,
};

/// A rectangle in dialog units: one eighth of the dialog font's average character width across, one twelfth of its
/// height down.
struct UnitRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const UnitRect&) const = default;
};

/// The item keyword's code, in any letter case; 0 for anything else.
int DialogItemKeywordCode(const wchar_t* keyword);

/// n + 1 for a text that ends in the number n; "2" in place of no number or a trailing 0.
WString IncrementTrailingNumber(const WString& text);
/// Only the characters of an identifier, at most 255; a bracketed name stays as it is.
WString SanitizeIdentifier(const wchar_t* text);

/// The common record and operations of every item.
class Grab {
public:
    Grab() = default;
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;
    virtual ~Grab() = default;

    DialogEditor* Editor() const { return editor_; }
    /// Binds the item to an editor and runs Initialize; a new item is named and captioned after its keyword.
    void Attach(DialogEditor* editor, bool isNew);
    /// The item leaves its editor (deleted, cut, or replaced by a pasted dialog). It is freed later, once the
    /// message that removed it has been handled, and until then touches the editor no more.
    virtual void Leave() { editor_ = nullptr; }

    // ---- what the kind is ----
    virtual int Code() const = 0;
    virtual const wchar_t* GetKeyword() const = 0;
    /// 0, 0 and the kind's default size.
    virtual UnitRect GetDefaultRect() const { return {0, 0, 90, 21}; }
    virtual const wchar_t* GetWindowClass() const { return L"BUTTON"; }
    /// The inner control's style besides WS_CHILD and WS_VISIBLE.
    virtual DWORD GetStyle() const = 0;
    /// Pixels by which the grab window is larger than the item on each side with the 3-D look.
    virtual int GetOutset() const { return 0; }
    /// Which of the ten shared subclass procedures the inner control gets.
    virtual int GetSubclassProc() const { return 0; }
    virtual bool AllowsHitCode(int /*code*/) const { return true; }
    virtual bool IsDialog() const { return false; }
    virtual bool IsPushButton() const { return false; }
    virtual bool HasCaption() const { return true; }

    // ---- values ----
    const UnitRect& Rect() const { return rect_; }
    /// Stores the rectangle and marks the editor modified, unless it is unchanged. A rectangle the user sets drops
    /// the coordinate expressions the source had.
    virtual void SetRect(const UnitRect& rect);
    const WString& FieldName() const { return field_; }
    void SetFieldName(const wchar_t* name);
    bool CaptionQuoted() const { return quoted_; }
    /// The caption as shown; empty for the kinds that have none.
    virtual WString GetControlText() const { return caption_; }
    virtual void SetTitle(const wchar_t* text, bool quoted);
    virtual WString GetOptionGroup() const { return WString(); }
    virtual void SetOptionGroup(const wchar_t* /*name*/) {}
    const WString& Comment() const { return comment_; }
    void SetComment(const wchar_t* text) { comment_.Assign(text); }
    const WString& LeadingLines() const { return leading_; }
    int LeadingLineCount() const { return leadingCount_; }
    void SetLeadingLines(WString lines, int count)
    {
        leading_ = std::move(lines);
        leadingCount_ = count;
    }
    /// Whether a coordinate still holds an expression from the source.
    bool HasCoordinateText() const;

    /// After a field name or a style change: what the inner control shows of the field (lists and text boxes).
    virtual void RefreshPreview() {}
    /// Naming and captions after the inner control exists.
    virtual void Initialize(bool isNew);

    // ---- source line ----
    /// Reads the arguments after the keyword; false when the line is too damaged to be an item.
    virtual bool ParseArguments(LineScanner& scanner);
    virtual void ParseTitle(LineScanner& scanner);
    /// The comment after an apostrophe or Rem, wherever the arguments stopped.
    virtual void ParseComment(LineScanner& scanner);
    virtual void WriteItemLine(WStringBuilder& out) const;
    virtual void WriteOptions(WStringBuilder& /*out*/) const {}
    virtual void WriteComment(WStringBuilder& out) const;

    // ---- the item property dialog ----
    /// Fills the dialog with the item's values; the kind's own part comes from ShowTypeProperties.
    virtual void ShowProperties(HWND dialog);
    virtual void ShowTypeProperties(HWND dialog);
    /// Takes the values back; what changed marks the editor modified.
    virtual void ApplyProperties(HWND dialog);
    virtual void ApplyTypeProperties(HWND dialog);

protected:
    /// The four coordinates; false when they are missing.
    bool ParseRect(LineScanner& scanner);
    /// ".Field" when the current word is "."; the type character after the name is kept.
    void ParseField(LineScanner& scanner);
    /// The option number, when a word that is no comment is there; `fallback` otherwise.
    static int ParseOption(LineScanner& scanner, int fallback);
    void WriteRect(WStringBuilder& out) const;
    /// The keyword, a blank and the rectangle.
    void WriteHead(WStringBuilder& out) const;
    /// "," and the option, unless it is 0.
    static void WriteOptionNumber(WStringBuilder& out, int value);
    void WriteField(WStringBuilder& out) const;
    static void WriteText(WStringBuilder& out, const WString& text, bool quoted);
    void MarkModified() const;

    DialogEditor* editor_ = nullptr;
    UnitRect rect_;
    /// The source text of each coordinate that was not a plain number; written back until the item moves.
    WString coordinateText_[4];
    WString field_;
    /// A type character written right after the field name.
    wchar_t fieldSuffix_ = 0;
    bool quoted_ = true;
    WString caption_;
    WString comment_;
    WString leading_;
    int leadingCount_ = 0;
};

/// The dialog itself: its Begin Dialog line and the surface the items stand on.
class Dialog final : public Grab {
public:
    int Code() const override { return kNoItem; }
    const wchar_t* GetKeyword() const override { return L"UserDialog"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 400, 200}; }
    const wchar_t* GetWindowClass() const override { return L"KV_JM_DialogView.9"; }
    DWORD GetStyle() const override { return WS_CAPTION | WS_SYSMENU; }
    bool IsDialog() const override { return true; }
    /// Only inside, right, bottom and bottom right: the dialog's top left corner does not move.
    bool AllowsHitCode(int code) const override { return code == 1 || code == 11 || code == 15 || code == 17; }
    /// Only the size counts; the dialog stays at 0, 0 of its own surface.
    void SetRect(const UnitRect& rect) override;
    void Initialize(bool /*isNew*/) override {}

    bool ParseArguments(LineScanner& scanner) override;
    void ParseComment(LineScanner& scanner) override;
    void WriteItemLine(WStringBuilder& out) const override;
    void WriteComment(WStringBuilder& out) const override;
    void ShowProperties(HWND dialog) override;
    void ApplyProperties(HWND dialog) override;

    bool centered = true;
    WString name{L"UserDialog"};
    int x = 0, y = 0;
    WString secondText;
    bool secondQuoted = true;
    WString functionName;
    bool functionFromSource = false;
};

/// PushButton, OKButton and CancelButton.
class Button final : public Grab {
public:
    explicit Button(int kind) : kind_(kind) {}
    int Kind() const { return kind_; }
    int Code() const override { return kind_ == 1 ? kOKButtonItem : kind_ == 2 ? kCancelButtonItem : kPushButtonItem; }
    const wchar_t* GetKeyword() const override
    {
        return kind_ == 1 ? L"OKButton" : kind_ == 2 ? L"CancelButton" : L"PushButton";
    }
    DWORD GetStyle() const override { return BS_PUSHBUTTON; }
    bool IsPushButton() const override { return kind_ == 0; }
    bool HasCaption() const override { return kind_ == 0; }
    void Initialize(bool isNew) override;
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    /// Both lower the editor's count of its kind, once.
    void Leave() override;
    ~Button() override;

private:
    int kind_;
};

class Text : public Grab {
public:
    int Code() const override { return kTextItem; }
    const wchar_t* GetKeyword() const override { return L"Text"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 90, 14}; }
    const wchar_t* GetWindowClass() const override { return L"STATIC"; }
    DWORD GetStyle() const override;
    int GetSubclassProc() const override { return 1; }
    bool ParseArguments(LineScanner& scanner) override;
    void WriteOptions(WStringBuilder& out) const override;
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    /// The field emptied in the dialog is named again while the text is aligned.
    void ApplyProperties(HWND dialog) override;
    /// 0 left, 1 right, 2 centered. An alignment needs a field before it, so one is named when there is none.
    int Alignment() const { return alignment_; }
    void SetAlignment(int alignment);

protected:
    int alignment_ = 0;
};

class Picture final : public Text {
public:
    int Code() const override { return kPictureItem; }
    const wchar_t* GetKeyword() const override { return L"Picture"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 110, 70}; }
    DWORD GetStyle() const override { return WS_BORDER; }
    bool ParseArguments(LineScanner& scanner) override;
    void WriteItemLine(WStringBuilder& out) const override;
    void WriteOptions(WStringBuilder& /*out*/) const override {}
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    int pictureType = 0;
};

class TextBox final : public Grab {
public:
    int Code() const override { return kTextBoxItem; }
    const wchar_t* GetKeyword() const override { return L"TextBox"; }
    const wchar_t* GetWindowClass() const override { return L"EDIT"; }
    DWORD GetStyle() const override;
    int GetOutset() const override { return 1; }
    int GetSubclassProc() const override { return 2; }
    bool HasCaption() const override { return false; }
    void SetTitle(const wchar_t* /*text*/, bool /*quoted*/) override {}
    WString GetControlText() const override { return WString(); }
    /// A text box shows its field, and so always has one.
    void RefreshPreview() override;
    bool ParseArguments(LineScanner& scanner) override;
    void WriteOptions(WStringBuilder& out) const override;
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    /// 0 single line, 1 multi-line, 2 multi-line locked, 3 password.
    int kind = 0;
};

class GroupBox final : public Grab {
public:
    int Code() const override { return kGroupBoxItem; }
    const wchar_t* GetKeyword() const override { return L"GroupBox"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 110, 70}; }
    DWORD GetStyle() const override { return BS_GROUPBOX; }
};

class CheckBox final : public Grab {
public:
    int Code() const override { return kCheckBoxItem; }
    const wchar_t* GetKeyword() const override { return L"CheckBox"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 90, 14}; }
    DWORD GetStyle() const override { return BS_CHECKBOX; }
    bool ParseArguments(LineScanner& scanner) override;
    void WriteOptions(WStringBuilder& out) const override;
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    /// 0 two-state, 1 three-state, 2 three-state automatic.
    int kind = 0;
};

class OptionButton final : public Grab {
public:
    int Code() const override { return kOptionButtonItem; }
    const wchar_t* GetKeyword() const override { return L"OptionButton"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 90, 14}; }
    DWORD GetStyle() const override { return BS_RADIOBUTTON; }
    WString GetOptionGroup() const override { return group_; }
    void SetOptionGroup(const wchar_t* name) override { group_.Assign(name); }
    void Initialize(bool isNew) override;
    bool ParseArguments(LineScanner& scanner) override;
    void ShowProperties(HWND dialog) override;
    void ApplyProperties(HWND dialog) override;
    /// A button always has a group: "Group1" when it has none, renumbered while another item has that name.
    void EnsureOptionGroup();

private:
    WString group_;
};

/// The list kinds share the list array and the options.
class ListItem : public Grab {
public:
    bool HasCaption() const override { return false; }
    void SetTitle(const wchar_t* /*text*/, bool /*quoted*/) override {}
    WString GetControlText() const override { return WString(); }
    void Initialize(bool isNew) override;
    bool ParseArguments(LineScanner& scanner) override;
    void WriteItemLine(WStringBuilder& out) const override;
    void WriteOptions(WStringBuilder& out) const override;
    void ShowTypeProperties(HWND dialog) override;
    void ApplyTypeProperties(HWND dialog) override;
    /// The list array's name, or the source text of a list that is no plain name.
    WString listArray;
    int options = 0;

protected:
    /// The option entries of the property dialog's list, in the order of their values.
    virtual void FillOptionList(HWND list) const;
    bool listIsName_ = true;
};

class ComboBox : public ListItem {
public:
    int Code() const override { return kComboBoxItem; }
    const wchar_t* GetKeyword() const override { return L"ComboBox"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 90, 70}; }
    const wchar_t* GetWindowClass() const override { return L"COMBOBOX"; }
    DWORD GetStyle() const override { return WS_BORDER | WS_VSCROLL | CBS_SIMPLE; }
    int GetSubclassProc() const override { return 3; }
    virtual bool IsDropList() const { return false; }
    bool ParseArguments(LineScanner& scanner) override;
    void WriteOptions(WStringBuilder& out) const override;

protected:
    void FillOptionList(HWND list) const override;
};

class DropListBox final : public ComboBox {
public:
    int Code() const override { return kDropListBoxItem; }
    const wchar_t* GetKeyword() const override { return L"DropListBox"; }
    DWORD GetStyle() const override { return WS_BORDER | CBS_DROPDOWNLIST; }
    int GetSubclassProc() const override { return 5; }
    bool IsDropList() const override { return true; }
    bool ParseArguments(LineScanner& scanner) override { return ListItem::ParseArguments(scanner); }
    void WriteOptions(WStringBuilder& out) const override { ListItem::WriteOptions(out); }

protected:
    void FillOptionList(HWND list) const override;
};

class ListBox : public ListItem {
public:
    int Code() const override { return kListBoxItem; }
    const wchar_t* GetKeyword() const override { return L"ListBox"; }
    UnitRect GetDefaultRect() const override { return {0, 0, 90, 70}; }
    const wchar_t* GetWindowClass() const override { return L"LISTBOX"; }
    DWORD GetStyle() const override;
    int GetOutset() const override { return 1; }
    int GetSubclassProc() const override { return 4; }
};

class MultiListBox final : public ListBox {
public:
    int Code() const override { return kMultiListBoxItem; }
    const wchar_t* GetKeyword() const override { return L"MultiListBox"; }
};

/// A new, unattached item of the code; null for OptionGroup and unknown codes.
Grab* DialogItemFromCode(int code);

// ---- units and hit testing ----

/// The dialog font's base units, as MapDialogRect uses them (average width and height in pixels).
struct DialogBaseUnits {
    int x = 6, y = 13;
};

/// Pixels relative to the dialog's client area, from dialog units.
RECT DialogUnitsToPixels(const UnitRect& rect, DialogBaseUnits units);
/// Dialog units from pixels, rounded; no negative size.
UnitRect PixelsToDialogUnits(const RECT& rect, DialogBaseUnits units);

/// The hit code of a screen point against an item's screen rectangle: 1 inside, 0 outside, else the handle's
/// WM_NCHITTEST code among those the item allows.
int HitTest(const Grab& item, const RECT& screen, POINT point);
/// The 5 x 5 handle of a hit code around a rectangle.
RECT GetHandleRect(const RECT& screen, int code);

} // namespace kvb::ide::dialogs
