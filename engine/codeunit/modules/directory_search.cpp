// The search behind the Dir built-in.
#include "engine/codeunit/modules/directory_search.h"

namespace kvb {

namespace {

constexpr DWORD kVolumeLabelAttribute = 8;
/// Entries with one of these are listed only when it is asked for.
constexpr DWORD kSpecialAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

OwnedWString VolumeLabelOf(const wchar_t* path)
{
    wchar_t root[MAX_PATH + 1];
    wchar_t label[MAX_PATH + 1];
    if (!GetVolumePathNameW(*path ? path : L".", root, std::size(root))) return {};
    return GetVolumeInformationW(root, label, std::size(label), nullptr, nullptr, nullptr, nullptr, 0) ? label : L"";
}

} // namespace

OwnedWString DirectorySearch::Dir(const wchar_t* pattern, DWORD attributes)
{
    WIN32_FIND_DATAW entry;
    if (pattern) {
        End();
        if (attributes & kVolumeLabelAttribute) return VolumeLabelOf(pattern);
        search_ = FindFirstFileW(pattern, &entry);
        attributes_ = attributes;
        if (search_ != INVALID_HANDLE_VALUE && Accepts(entry)) return entry.cFileName;
    }
    while (search_ != INVALID_HANDLE_VALUE && FindNextFileW(search_, &entry))
        if (Accepts(entry)) return entry.cFileName;
    End();
    return {};
}

void DirectorySearch::End()
{
    if (search_ != INVALID_HANDLE_VALUE) FindClose(std::exchange(search_, INVALID_HANDLE_VALUE));
}

bool DirectorySearch::Accepts(const WIN32_FIND_DATAW& entry) const
{
    const DWORD special = entry.dwFileAttributes & kSpecialAttributes;
    return special == 0 || (special & attributes_) != 0;
}

} // namespace kvb
