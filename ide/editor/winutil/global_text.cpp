// Texts in global memory blocks.
#include "ide/editor/winutil/global_text.h"

#include "ide/editor/text/wstring.h"

#include <new>

namespace kvb::ide {
namespace {

/// No text of the IDE is longer; a block claiming more is damaged.
constexpr SIZE_T kLongestText = 0x7FFFFFE;

// Stops at the first zero or at the block's end, whichever comes first, because a block need not
// hold a zero. An odd last byte is ignored for UTF-16: 7 bytes allow 3 units. The cap also keeps
// the result within an int, to which ReadGlobalText casts it.
template <class Unit>
SIZE_T BoundedLength(const Unit* units, SIZE_T bytes)
{
    SIZE_T limit = bytes / sizeof(Unit);
    if (limit > kLongestText) limit = kLongestText;
    SIZE_T length = 0;
    while (length < limit && units[length]) ++length;
    return length;
}

} // namespace

std::unique_ptr<char[]> ToAnsiText(const wchar_t* text, int length, int* ansiLength)
{
    if (!text || length < 0) length = 0;
    // The first call only measures, as the byte count can differ from the character count in a
    // multi-byte code page. Length 0 skips it, because the function treats a zero count as an
    // error.
    const int bytes = length ? WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, nullptr, 0, nullptr, nullptr) : 0;
    std::unique_ptr<char[]> ansi(new (std::nothrow) char[bytes + 1]);
    if (!ansi) return nullptr;
    if (bytes) WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, ansi.get(), bytes, nullptr, nullptr);
    // With an explicit length the conversion writes no zero of its own, hence the extra byte and
    // this line.
    ansi[bytes] = 0;
    if (ansiLength) *ansiLength = bytes;
    return ansi;
}

HGLOBAL MakeGlobalText(const wchar_t* text, int length, bool ansi, UINT flags)
{
    if (!text || length < 0) length = 0;
    // Declared outside the branch so that the ANSI copy lives until CopyMemory has read it through
    // `data`.
    std::unique_ptr<char[]> ansiText;
    const void* data = text;
    SIZE_T bytes = static_cast<SIZE_T>(length) * sizeof(wchar_t);
    if (ansi) {
        int ansiLength = 0;
        ansiText = ToAnsiText(text, length, &ansiLength);
        if (!ansiText) return nullptr;
        data = ansiText.get();
        bytes = static_cast<SIZE_T>(ansiLength);
    }
    const SIZE_T terminator = ansi ? 1 : sizeof(wchar_t);
    // GMEM_ZEROINIT supplies the terminator, so only the text itself is copied. "abc" takes 6 + 2
    // bytes as UTF-16 and 3 + 1 as ANSI where each letter is one byte; a null text still gives a
    // block with just its zero.
    HGLOBAL block = GlobalAlloc(flags | GMEM_ZEROINIT, bytes + terminator);
    if (!block) return nullptr;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    if (bytes) CopyMemory(target, data, bytes);
    GlobalUnlock(block);
    return block;
}

bool ReadGlobalText(HGLOBAL block, bool ansi, WString& text)
{
    const SIZE_T bytes = block ? GlobalSize(block) : 0;
    const void* data = block ? GlobalLock(block) : nullptr;
    if (!data) return false;
    bool read = true;
    if (!ansi) {
        const auto* units = static_cast<const wchar_t*>(data);
        text.InitFromTextN(units, static_cast<int>(BoundedLength(units, bytes)));
    } else {
        const auto* chars = static_cast<const char*>(data);
        const SIZE_T length = BoundedLength(chars, bytes);
        // AssignAnsi is given no length, so the text is copied to where a zero surely follows it,
        // which the block itself does not promise.
        std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
        read = copy != nullptr;
        if (copy) {
            CopyMemory(copy.get(), chars, length);
            copy[length] = 0;
            text.AssignAnsi(copy.get());
        }
    }
    // Reached on success and on failed allocation alike, so the lock is always released; the block
    // stays the caller's.
    GlobalUnlock(block);
    return read;
}

} // namespace kvb::ide
