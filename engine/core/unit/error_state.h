// The run-time error that macros see, and the error as the host is told it.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/error_numbers.h"
#include "engine/core/text.h"

#include <korvane/interfaces.h>

namespace kvb {

class DumpWriter;
class CodeUnit;

/// An error that has passed through native code names its origin on a second line: "[module|procedure#12] statement".
constexpr std::wstring_view kLocationStart = L"\r\n[";

/// A plain value: copy it to keep an error for later.
struct Errorstate {
    int32_t code = 0;
    OwnedWString text;
    int32_t context = 0;
    OwnedWString helpfile;
    OwnedWString source;
    ComPtr<_Box> ex;
    DWORD lastdllerror = 0;

    /// An empty description stands for the number's own text. The number 0 clears. `exception` is lent.
    void Set(int32_t number, std::wstring_view origin, std::wstring_view description, std::wstring_view helpFile,
             int32_t helpContext, _Box* exception);
    /// Keeps `lastdllerror`.
    void Clear();
};

/// The quiet trials open on the parser in use. While one is open an error is only noted, so that what was tried
/// can be given up; the error is neither recorded nor reported. A parser brought in for a text of its own starts
/// with none open, and the trials of the one it replaces wait until it is back.
class QuietTrials {
public:
    bool AreOpen() const { return open_ > 0; }
    /// Notes the error when a trial is open, and answers whether one is.
    bool Note()
    {
        noted_ = noted_ || AreOpen();
        return AreOpen();
    }
    /// Whether an error was noted since the outermost trial opened.
    bool WasNoted() const { return noted_; }
    int OpenCount() const { return open_; }

    void Open() { ++open_; }
    void Close()
    {
        if (--open_ == 0) noted_ = false;
    }

private:
    int open_ = 0;
    bool noted_ = false;
};

/// Makes a copy of the current error the current one, so that an error inside the scope leaves the outer one alone.
class [[nodiscard]] ErrorScope : Pinned {
public:
    explicit ErrorScope(CodeUnit& code);
    ~ErrorScope();

    /// Writes the current error with those that it hides.
    static void Dump(DumpWriter& parent, const Errorstate& current, const ErrorScope* innermost);

    /// Writes the error of this scope, which an inner one may be hiding.
    void DumpOwn(DumpWriter& parent) const;

private:
    CodeUnit& code_;
    Errorstate hidden_;
    ErrorScope* outer_;
};

struct Errorreport {
    static constexpr int32_t kNoOffset = -1;

    OwnedWString errordesc;
    OwnedWString errorfile;
    int32_t errorhelpcontext = 0;
    OwnedWString errorhelpfile;
    OwnedWString errorline;
    int32_t errorlinenum = 0;
    int32_t errornumber = 0;
    int32_t erroroffset = 0;
    OwnedWString errorsource;

    bool HasError() const { return !errordesc.empty(); }
    void Dump(DumpWriter& parent) const;
};

/// The line with "<here>" at the offset, if there is one.
OwnedWString MarkErrorLine(std::wstring_view line, int offset);

// Errors for COM callers. Each answers DISP_E_EXCEPTION; without an EXCEPINFO it sets the thread's error information.

HRESULT ErrorToExcepInfo(Error error, EXCEPINFO* exception);
/// The code unit's current error. With `withLocation` the description goes on with the line of the error.
HRESULT ErrorStateToExcepInfo(CodeUnit& code, EXCEPINFO* exception, bool withLocation = false);
inline HRESULT ReportBasicCallFailed(EXCEPINFO* exception)
{
    return ErrorToExcepInfo(Error::BasicCallFailed, exception);
}

} // namespace kvb
