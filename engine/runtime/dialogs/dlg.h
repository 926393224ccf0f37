// The description of a dialog, from which its window and controls are built.
#pragma once

#include "base/handles.h"
#include "engine/core/text.h"
#include "engine/core/type_mask.h"

#include <vector>

namespace kvb {

constexpr const wchar_t* kButtonClass = L"BUTTON";
constexpr const wchar_t* kComboBoxClass = L"COMBOBOX";
constexpr const wchar_t* kEditClass = L"EDIT";
constexpr const wchar_t* kListBoxClass = L"LISTBOX";
constexpr const wchar_t* kStaticClass = L"STATIC";

/// The style of a control at which the Tab key stops.
constexpr DWORD kTabStop = WS_GROUP | WS_TABSTOP;

/// In dialog units: eighths of the width and twelfths of the height of the dialog font's characters.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct KV_DlgItem {
    DialogRect place;
    int id;
    DWORD style;
    const wchar_t* windowClass;
    OwnedWString caption;
    /// Pixels by which the control grows on every side, to make room for its border.
    int inflation = 0;
};

/// A Begin Dialog block builds one each time it runs. The procedure's frame keeps the latest.
class KV_Dlg {
public:
    /// As both x and y.
    static constexpr int kCentred = -1;

    KV_Dlg(TypeMask recordType, DialogRect place, OwnedWString title, OwnedWString font)
        : recordType_(recordType), place_(place), title_(std::move(title)), fontSpec_(std::move(font))
    {
    }

    TypeMask GetRecordType() const { return recordType_; }

    void AddItem(KV_DlgItem item);
    /// Makes the next item the first of a group, and a tab stop.
    void StartGroup() { pendingStyle_ = kTabStop; }

    /// Sizes, places and titles the dialog's frame, and creates the controls in order.
    void CreateControls(HWND dialog, int defaultButtonId);

private:
    void PlaceFrame(HWND dialog) const;

    TypeMask recordType_;
    DialogRect place_;
    OwnedWString title_;
    OwnedWString fontSpec_;
    GdiObject<HFONT> font_;
    std::vector<KV_DlgItem> items_;
    DWORD pendingStyle_ = 0;
};

} // namespace kvb
