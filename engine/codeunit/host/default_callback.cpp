// The callback that serves a code unit whose host has installed none.
#include "engine/codeunit/host/default_callback.h"

#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/core/errors.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/runtime/dialogs/standard_dialogs.h"
#include "engine/runtime/files/utf8.h"
#include "resources/string_ids.h"

#include <korvane/codeunit.h>

namespace kvb {

namespace {

std::optional<std::string> ReadWholeFile(const wchar_t* path)
{
    const KernelHandle file(
        ValidOrNull(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > MAXLONG / 4) return std::nullopt;
    std::string bytes(size.LowPart, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), size.LowPart, &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
}

enum class ByteOrder { None, Little, Big };

/// UTF-16 saved without a byte-order mark: an even number of bytes, no zero unit, and the zero bytes all on the same
/// side of their unit and in most units (source text is mostly characters below 256, which have one). ANSI or UTF-8
/// text has none; one with a stray NUL or a few has far too few to pass for UTF-16 and is left for the caller to
/// refuse.
ByteOrder UnmarkedUtf16Order(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return ByteOrder::None;
    size_t lowZeros = 0, highZeros = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const bool lowZero = bytes[i] == 0, highZero = bytes[i + 1] == 0;
        if (lowZero && highZero) return ByteOrder::None;
        lowZeros += lowZero;
        highZeros += highZero;
    }
    const size_t units = bytes.size() / 2;
    if (lowZeros == 0 && highZeros * 2 > units) return ByteOrder::Little;
    if (highZeros == 0 && lowZeros * 2 > units) return ByteOrder::Big;
    return ByteOrder::None;
}

/// By its byte order mark, or as UTF-16 when it plainly is that without one; ANSI otherwise.
OwnedWString DecodeSource(std::string_view bytes)
{
    const ByteOrder marked = bytes.starts_with("\xFE\xFF")   ? ByteOrder::Big
                             : bytes.starts_with("\xFF\xFE") ? ByteOrder::Little
                                                             : ByteOrder::None;
    const ByteOrder order = marked != ByteOrder::None ? marked : UnmarkedUtf16Order(bytes);
    if (order != ByteOrder::None) {
        const bool bigEndian = order == ByteOrder::Big;
        OwnedWString text(BytesAsText(bytes.substr(marked != ByteOrder::None ? sizeof(wchar_t) : 0)));
        if (bigEndian) {
            for (wchar_t& unit : text) unit = __builtin_bswap16(unit);
        }
        return text;
    }
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (!bytes.starts_with(kUtf8Mark)) return FromAnsi(bytes);
    OwnedWString text;
    DecodeUtf8Append(text, bytes.substr(kUtf8Mark.size()));
    return text;
}

void ShowBox(_CodeUnit* unit, const wchar_t* text, const wchar_t* title)
{
    const ComPtr<KV_Code> code = FindCodeUnit(unit);
    if (!code || !code->IsOwnerThread()) return;
    const CodeUnitScope scope(code->Imp());
    ShowMessageBox(code->Imp(), text, title, MB_TASKMODAL);
}

void ShowErrorBox(_CodeUnit* unit)
{
    TextBuffer text;
    text.Append(L"[").Append(Bstr::Adopt(CU_ErrorMacroNameW(unit)).View());
    text.Append(L"#").AppendDecimal(CU_ErrorLineNum(unit)).Append(L"] ");
    text.Append(MarkErrorLine(Bstr::Adopt(CU_ErrorLineW(unit)).View(), CU_ErrorOffset(unit)));
    text.Append(L"\r\n").Append(Bstr::Adopt(CU_ErrorDescW(unit)).View());
    ShowBox(unit, text.GetText(), LoadStringResource(ToNumber(StringId::Error)).c_str());
}

class KV_CallBack final : public DescribedObject<_CallBack> {
public:
    STDMETHODIMP DebugPrint(_CodeUnit* unit, BSTR text) override
    {
        return Boundary([&] {
            ShowBox(unit, WideText(text).c_str(), L"Debug.Print");
            return S_OK;
        });
    }

    STDMETHODIMP DoEvents(_CodeUnit* unit) override
    {
        if (unit) PumpMessages(*unit);
        return S_OK;
    }

    STDMETHODIMP Notify(_CodeUnit* unit, short code) override
    {
        return Boundary([&] {
            if (code == ToNumber(Notification::Errors)) ShowErrorBox(unit);
            return S_OK;
        });
    }

    STDMETHODIMP ReadMacro(_CodeUnit*, BSTR path, BSTR* text) override
    {
        return Boundary([&] {
            const std::optional<std::string> bytes = ReadWholeFile(WideText(path).c_str());
            // The end-of-file mark tells an empty file from a missing one.
            return bytes ? ReturnText(DecodeSource(*bytes) + L'\x1A', text) : ReturnValue(nullptr, text);
        });
    }

    STDMETHODIMP GetTarget(_CodeUnit* unit, BSTR* name) override
    {
        return ReturnText(CU_EventMode(unit) ? L"?B1" : L"?A1", name);
    }

    STDMETHODIMP DebugTrace(_CodeUnit*, short, BSTR) override { return S_OK; }
    STDMETHODIMP Window(LONG* window) override { return ReturnValue(0, window); }
    STDMETHODIMP MapMacroName(_CodeUnit*, BSTR name, BSTR, BSTR* mapped) override
    {
        return ReturnText(BstrView(name), mapped);
    }
    STDMETHODIMP ParseMacroProperties(_CodeUnit*, BSTR, BSTR, VARIANT_BOOL* accepted) override
    {
        return ReturnValue(VARIANT_FALSE, accepted);
    }
    STDMETHODIMP NewMacroInstance(_CodeUnit*, BSTR, BSTR, IDispatch** object) override
    {
        return ReturnValue(nullptr, object);
    }
    STDMETHODIMP EditEventCode(_CodeUnit*, BSTR, VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP PostMacroRun(_CodeUnit*) override { return S_OK; }
    STDMETHODIMP SetMacroReferences(_CodeUnit*, BSTR, VARIANT_BOOL* install) override
    {
        return ReturnValue(VARIANT_TRUE, install);
    }
    STDMETHODIMP OverrideModalWindowOwner(_CodeUnit*, LONG* owner) override { return ReturnValue(0, owner); }
    STDMETHODIMP DesignModeChanging(_CodeUnit*, VARIANT_BOOL, VARIANT_BOOL* agreed) override
    {
        return ReturnValue(VARIANT_FALSE, agreed);
    }
    STDMETHODIMP NotifyAction(_CodeUnit*, BSTR, LONG) override { return S_OK; }
    STDMETHODIMP GetMacroCaption(_CodeUnit*, BSTR name, BSTR* caption) override
    {
        return ReturnText(BstrView(name), caption);
    }
};

} // namespace

ComPtr<IDispatch> CreateDefaultCallback() { return MakeCom<KV_CallBack>(); }

void PumpMessages(_CodeUnit& unit)
{
    PumpMessagesWhile(unit, [&] { return CU_IsActive(&unit) != 0; });
}

void PumpMessagesWhile(_CodeUnit& unit, FunctionRef<bool()> goOn)
{
    constexpr int kMostMessages = 100;
    MSG message;
    for (int i = 0; i < kMostMessages && goOn() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            CU_HaltAll(&unit);
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace kvb
