// List boxes and combo boxes, one message each.
#include "ide/editor/text/list_refs.h"

namespace kvb::ide {

namespace {

/// The text of an item through its length message and its text message; empty when the index is not there.
WString ItemText(HWND window, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT length = SendMessageW(window, lengthMessage, index, 0);
    WString text;
    if (length <= 0) return text;
    wchar_t* buffer = WString::AllocateBuffer(static_cast<int>(length));
    if (!buffer) return text;
    buffer[0] = 0;
    const LRESULT copied = SendMessageW(window, textMessage, index, reinterpret_cast<LPARAM>(buffer));
    buffer[copied > 0 && copied <= length ? copied : 0] = 0;
    text.Attach(buffer);
    if (text.IsEmpty()) text.Free();
    return text;
}

/// Sends the message that adds or inserts a text, then sets nonzero data on the new item; the new index or -1.
int AddWithData(HWND window, UINT addMessage, WPARAM where, const wchar_t* text, UINT dataMessage, LPARAM data)
{
    const int index =
        static_cast<int>(SendMessageW(window, addMessage, where, reinterpret_cast<LPARAM>(text ? text : L"")));
    if (index >= 0 && data) SendMessageW(window, dataMessage, index, data);
    return index;
}

} // namespace

LRESULT ListBoxRef::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(window, message, wParam, lParam);
}

int ListBoxRef::AddString(const wchar_t* text, LPARAM data) const
{
    return AddWithData(window, LB_ADDSTRING, 0, text, LB_SETITEMDATA, data);
}

int ListBoxRef::InsertString(int index, const wchar_t* text, LPARAM data) const
{
    return AddWithData(window, LB_INSERTSTRING, index, text, LB_SETITEMDATA, data);
}

int ListBoxRef::DeleteString(int index) const { return static_cast<int>(Send(LB_DELETESTRING, index)); }
void ListBoxRef::ResetContent() const { Send(LB_RESETCONTENT); }
int ListBoxRef::SetCurSel(int index) const { return static_cast<int>(Send(LB_SETCURSEL, index)); }
int ListBoxRef::GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
WString ListBoxRef::GetText(int index) const { return ItemText(window, LB_GETTEXTLEN, LB_GETTEXT, index); }
int ListBoxRef::GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
int ListBoxRef::GetTopIndex() const { return static_cast<int>(Send(LB_GETTOPINDEX)); }
void ListBoxRef::SetHorizontalExtent(int pixels) const { Send(LB_SETHORIZONTALEXTENT, pixels); }
int ListBoxRef::SetTopIndex(int index) const { return static_cast<int>(Send(LB_SETTOPINDEX, index)); }

int ListBoxRef::GetItemRect(int index, RECT* rectangle) const
{
    return static_cast<int>(Send(LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rectangle)));
}

LPARAM ListBoxRef::GetItemData(int index) const { return Send(LB_GETITEMDATA, index); }
int ListBoxRef::SetItemData(int index, LPARAM data) const
{
    return static_cast<int>(Send(LB_SETITEMDATA, index, data));
}

int ListBoxRef::FindStringExact(const wchar_t* text) const
{
    if (!text) return LB_ERR;
    return static_cast<int>(Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}

LRESULT ComboBoxRef::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(window, message, wParam, lParam);
}

int ComboBoxRef::AddString(const wchar_t* text, LPARAM data) const
{
    return AddWithData(window, CB_ADDSTRING, 0, text, CB_SETITEMDATA, data);
}

WString ComboBoxRef::GetText(int index) const { return ItemText(window, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }
void ComboBoxRef::ResetContent() const { Send(CB_RESETCONTENT); }
int ComboBoxRef::SetCurSel(int index) const { return static_cast<int>(Send(CB_SETCURSEL, index)); }
int ComboBoxRef::GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
int ComboBoxRef::GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
LPARAM ComboBoxRef::GetItemData(int index) const { return Send(CB_GETITEMDATA, index); }
int ComboBoxRef::SetItemData(int index, LPARAM data) const
{
    return static_cast<int>(Send(CB_SETITEMDATA, index, data));
}

int ComboBoxRef::FindStringExact(const wchar_t* text) const
{
    if (!text) return CB_ERR;
    return static_cast<int>(Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}

} // namespace kvb::ide
