// Macros in files, for the sample hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sample {

/// The text of an ANSI, UTF-8 or UTF-16 file, with the CR LF line ends that the engine's directives need.
std::optional<std::wstring> ReadMacroFile(const std::wstring& path);

/// The full Windows path for a Windows or Unix path. A relative one starts beside the file `base`, if that is given.
std::wstring ResolvePath(std::wstring_view path, std::wstring_view base = {});

std::string ToUtf8(std::wstring_view text);

} // namespace sample
