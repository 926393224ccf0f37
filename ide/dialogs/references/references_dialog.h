// The references dialog: which type libraries and assemblies the current module references, and in which priority.
#pragma once

#include <windows.h>

#include "ide/dialogs/references/reference_list.h"

namespace kvb::ide {

class EditorFrame;

// The dialog's controls.
inline constexpr int kRefsCaption = 614;
inline constexpr int kRefsLocation = 617;
inline constexpr int kRefsLanguage = 618;
inline constexpr int kRefsLibrariesFilter = 620;
inline constexpr int kRefsExecutablesFilter = 621;
inline constexpr int kRefsControlsFilter = 622;

enum ReferencesControl : int {
    kRefsHelp = 126,
    kRefsComList = 130,
    kRefsUp = 131,
    kRefsDown = 132,
    kRefsBrowse = 133,
    kRefsGroup = 134,
    kRefsLocationText = 135,
    kRefsLanguageText = 136,
    kRefsNetRadio = 137,
    kRefsComRadio = 138,
    kRefsNetList = 139,
    kRefsPriority = 140,
    kRefsNameEdit = 180,
    kRefsNameLabel = 183,
};

/// The editor as the references see it.
class FrameReferenceEnvironment final : public ReferenceEnvironment {
public:
    explicit FrameReferenceEnvironment(EditorFrame& frame) : frame_(frame) {}
    WString LoadString(int id) override;
    WString MacroCaption(const wchar_t* prefix) override;
    IDispatch* NetBridge() override;

private:
    EditorFrame& frame_;
};

/// The dialog's record, on the command's stack for the dialog's life.
struct ReferencesDlgState {
    explicit ReferencesDlgState(EditorFrame& owner) : frame(&owner), env(owner), com(env, false), net(env, true) {}

    EditorFrame* frame;
    WString text; // the module's reference lines; after OK the new block
    WString caption;
    WString browseFolder;
    int mode = -1; // 0 type libraries, 1 assemblies
    SIZE comWidest{};
    bool comLoaded = false;
    SIZE netWidest{};
    bool netLoaded = false;

    bool comListed = false; // the registry's libraries were listed, so the list took the module's library lines
    bool built = false;     // OK built a block
    bool readOnly = false;
    bool netDialect = false;
    HICON upPicture = nullptr;
    HICON downPicture = nullptr;
    FrameReferenceEnvironment env;
    ReferenceList com;
    ReferenceList net;
};

/// The References command.
void EditReferencesCommand(EditorFrame& frame);

/// The block that OK writes: the lists' block, with the module's lines that no list took kept in their order, each
/// after the module line it followed when the lists wrote that line again.
WString ComposeReferenceBlock(const wchar_t* moduleLines, const wchar_t* block, bool typeLibsListed,
                              bool assembliesListed);

} // namespace kvb::ide

extern "C" INT_PTR CALLBACK ReferencesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK ListWindowProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
