// Module files on disk: how a module's text is encoded for saving, and how a file is replaced without ever leaving a
// damaged or half-written module behind. Knows no window and no sheet.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kvb::ide {

/// The encodings a module is saved in; the values are the code unit's file-encoding setting.
enum class ModuleEncoding : long { Ansi = 0, Utf16 = 1, Utf8 = 2 };

/// The bytes of a module file: UTF-8 after EF BB BF, UTF-16 after its byte-order mark, or the text in the ANSI code
/// page. Where the code page cannot hold every character, the text is saved as UTF-8 with its mark instead, which the
/// engine reads back unchanged, and where UTF-8 cannot either (a lone surrogate), as UTF-16; `encodingUsed` tells
/// which form was written.
std::string EncodeModuleText(std::wstring_view text, ModuleEncoding encoding, UINT codePage,
                             ModuleEncoding* encodingUsed = nullptr);

/// Why a file could not be written.
enum class WriteFailure { None, NoFolder, IsFolder, ReadOnly, CannotCreate, CannotWrite, CannotReplace };

/// Writes the bytes to a new file in the folder of `path` and then puts that file in place of `path`. A failure at any
/// step removes the new file and leaves an existing file at `path` as it was.
WriteFailure ReplaceFileContents(const std::wstring& path, std::string_view bytes);

/// GetFullPathNameW into a buffer of 4096 characters; empty when that fails.
std::wstring GetFullPath(std::wstring_view name);

/// A name that stands for a file: not empty, not untitled ('?'), not a host module ('*' or '>').
bool IsFileMacroName(std::wstring_view name);

/// A host's module, which the host reads and writes: it starts with '*' or contains '>'.
bool IsHostModuleName(std::wstring_view name);

/// A hidden module: it starts and ends with '*'.
bool IsHiddenModuleName(std::wstring_view name);

/// An untitled module: its name starts with '?'.
inline bool IsUntitledName(std::wstring_view name) { return !name.empty() && name[0] == L'?'; }

/// The kind (0 macro, 1 code module, 2 object module, 3 class module) of an untitled name "?A".."?D"; 0 otherwise.
int UntitledKind(std::wstring_view name);

} // namespace kvb::ide
