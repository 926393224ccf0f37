// Help on a member of a type library: the host may show the topic itself; otherwise the library's help file, looked
// for beside the registered library when it is not where the library says.
#include "ide/frame/commands/help_file.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>

#include <vector>

namespace kvb::ide {

namespace {

constexpr DISPID kHostEventTypeLibHelp = 23; // the host's event that may show a library's help topic itself

bool IsDecimalText(const WString& text)
{
    if (text.IsEmpty()) return false;
    for (int i = 0; i < text.Length(); ++i)
        if (text.CharAt(i) < L'0' || text.CharAt(i) > L'9') return false;
    return true;
}

WString HexNumber(unsigned value)
{
    wchar_t digits[12];
    wsprintfW(digits, L"%x", value);
    return WString(digits);
}

/// A help file that is not where its library says: looked for beside the library's registered file.
WString FindHelpBesideLibrary(const TLIBATTR& attributes, const wchar_t* guidText, const wchar_t* helpFile)
{
    WString key(L"TypeLib\\");
    key.Append(guidText);
    key.Append(L"\\");
    key.Append(HexNumber(attributes.wMajorVerNum));
    key.Append(L".");
    key.Append(HexNumber(attributes.wMinorVerNum));
    key.Append(L"\\");
    key.Append(HexNumber(attributes.lcid));
    key.Append(attributes.syskind == SYS_WIN32 ? L"\\win32" : L"\\win64");
    constexpr int kLongestValue = 8192;
    std::vector<wchar_t> value(kLongestValue / sizeof(wchar_t) + 1, L'\0');
    LONG size = kLongestValue;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, key.Text(), value.data(), &size) != ERROR_SUCCESS) return WString(helpFile);
    WString library(value.data());
    // A library inside a module ends in its resource number: "\2".
    const int slash = library.FindLastChar(L'\\');
    if (slash >= 0 && slash + 1 < library.Length() && IsDecimalText(library.Mid(slash + 1))) library.Truncate(slash);
    const int folderEnd = library.FindLastChar(L'\\');
    if (folderEnd < 0) return WString(helpFile);
    const WString file(helpFile);
    return library.Left(folderEnd + 1).Concat(file.Mid(file.FindLastChar(L'\\') + 1));
}

} // namespace

bool EditorFrame::ShowTypeLibHelp(ITypeLib* library, const wchar_t* helpFile, DWORD helpContext)
{
    TLIBATTR* read = nullptr;
    if (!library || FAILED(library->GetLibAttr(&read))) return false;
    const TLIBATTR attributes = *read;
    library->ReleaseTLibAttr(read);
    wchar_t guidText[40] = {};
    StringFromGUID2(attributes.guid, guidText, 40);
    // The host may show the topic itself.
    if (host.events) {
        OA_ArgBlock args;
        OA_ArgStart(2, &args);
        OA_ArgAddStringW(&args, guidText);
        OA_ArgAddI4(&args, static_cast<long>(helpContext));
        if (OA_InvokeBOOL(host.events.Get(), kHostEventTypeLibHelp, &args, nullptr)) return true;
    } else if (host.callbacks.typeLibHelp &&
               host.callbacks.typeLibHelp(windows.window, guidText, static_cast<long>(helpContext))) {
        return true;
    }
    WString file(helpFile);
    if (!file.IsEmpty() && GetFileAttributesW(file.Text()) == INVALID_FILE_ATTRIBUTES)
        file = FindHelpBesideLibrary(attributes, guidText, file.Text());
    return ShowHelpFile(*this, windows.window, file.Text(), HELP_CONTEXT, helpContext) != 0;
}

} // namespace kvb::ide
