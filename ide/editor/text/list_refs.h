// List boxes and combo boxes by their messages, for the dialogs and the frame's lists.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// A list box that may not exist; messages to another kind of window answer whatever it answers.
struct ListBoxRef {
    HWND window = nullptr;

    /// The new index, or -1; data 0 is not set.
    int AddString(const wchar_t* text, LPARAM data = 0) const;
    int InsertString(int index, const wchar_t* text, LPARAM data = 0) const;
    int DeleteString(int index) const;
    void ResetContent() const;
    int SetCurSel(int index) const;
    int GetCurSel() const;
    WString GetText(int index) const;
    int GetCount() const;
    int GetTopIndex() const;
    void SetHorizontalExtent(int pixels) const;
    int SetTopIndex(int index) const;
    int GetItemRect(int index, RECT* rectangle) const;
    LPARAM GetItemData(int index) const;
    int SetItemData(int index, LPARAM data) const;
    /// -1 for a null text, without asking the list.
    int FindStringExact(const wchar_t* text) const;

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
};

/// A combo box that may not exist, like ListBoxRef.
struct ComboBoxRef {
    HWND window = nullptr;

    /// A null text adds an empty entry. The new index, or -1; data 0 is not set.
    int AddString(const wchar_t* text, LPARAM data = 0) const;
    WString GetText(int index) const;
    void ResetContent() const;
    int SetCurSel(int index) const;
    int GetCount() const;
    int GetCurSel() const;
    LPARAM GetItemData(int index) const;
    int SetItemData(int index, LPARAM data) const;
    /// -1 for a null text, without asking the box.
    int FindStringExact(const wchar_t* text) const;

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
};

} // namespace kvb::ide
