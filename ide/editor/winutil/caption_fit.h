// Message boxes as wide as their captions.
#pragma once

#include <windows.h>

namespace kvb::ide {

/// While it lives, the next message box that this thread shows is widened, when it must be, to show its whole
/// caption: the system sizes a box to its text and buttons alone, and a short text left the caption cut.
class CaptionFit {
public:
    explicit CaptionFit(const wchar_t* caption);
    ~CaptionFit();
    CaptionFit(const CaptionFit&) = delete;
    CaptionFit& operator=(const CaptionFit&) = delete;

private:
    static LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam);
    void Widen(HWND box);

    const wchar_t* caption_;
    HHOOK hook_ = nullptr;
    CaptionFit* outer_ = nullptr; // a box shown while another one is up has its own
    bool done_ = false;
};

} // namespace kvb::ide
