// The file types that GetFilePath offers.
#pragma once

#include <string>
#include <string_view>

namespace kvb {

struct FileFilter {
    /// Descriptions and patterns in turn, each followed by a bar.
    std::wstring pairs;
    std::wstring defaultExtension;
};

/// `types` is "description|*.ext|...", or a list of extensions "ext;ext", which gets `description` as its own.
FileFilter MakeFileFilter(std::wstring_view types, std::wstring_view description);

} // namespace kvb
