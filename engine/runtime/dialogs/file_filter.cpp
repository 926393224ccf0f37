// The file types that GetFilePath offers.
#include "engine/runtime/dialogs/file_filter.h"

#include "engine/core/text.h"

#include <algorithm>

namespace kvb {
namespace {

std::wstring_view TakeFilterField(std::wstring_view& list)
{
    const std::wstring_view field = list.substr(0, list.find(L'|'));
    list.remove_prefix(std::min(field.size() + 1, list.size()));
    return field;
}

FileFilter FilterOfPairs(std::wstring list)
{
    for (const std::wstring_view padded : {L" |", L"| "})
        while (list.find(padded) != list.npos) ReplaceAll(list, padded, L"|");
    if (!list.ends_with(L'|')) list += L'|';
    if (list.find(L'(') != list.npos) return {list, L"*"};

    std::wstring pairs;
    for (std::wstring_view rest = list; !rest.empty();) {
        const std::wstring_view description = TakeFilterField(rest);
        const std::wstring_view pattern = rest.empty() ? description : TakeFilterField(rest);
        pairs += Concat(description, L" (", pattern, L")|", pattern, L'|');
    }
    return {pairs, L"*"};
}

FileFilter FilterOfExtensions(std::wstring list, std::wstring_view description)
{
    std::ranges::replace(list, L'|', L';');
    std::wstring first = list.substr(0, list.find(L';'));
    ReplaceAll(list, L";", L";*.");
    return {Concat(description, L" (*.", list, L")|*.", list, L'|'), std::move(first)};
}

} // namespace

FileFilter MakeFileFilter(std::wstring_view types, std::wstring_view description)
{
    if (types.find(L"*.") != types.npos) return FilterOfPairs(std::wstring(types));
    return FilterOfExtensions(std::wstring(types), description);
}

} // namespace kvb
