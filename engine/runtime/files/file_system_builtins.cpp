// Built-ins that work on files and directories by name.
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/calls/running_code.h"
#include "engine/runtime/files/stream.h"

#include <direct.h>

namespace kvb {
namespace {

// Counted without the terminating null, for which the buffer in `CurDir` adds one.
constexpr int kLongestDirectory = 4096;
// The low byte, the only part that `SetAttr` lets a macro change.
constexpr DWORD kSettableAttributes = 0xFF;
constexpr int kVolumeAttribute = 8;

/// From 1 for A; nothing for what is no letter.
std::optional<int> DriveNumberOf(wchar_t letter)
{
    // Upper-casing first makes both cases count: "c" becomes C and gives 3.
    const wchar_t upper = UpperCaseChar(letter);
    return upper >= L'A' && upper <= L'Z' ? std::optional(upper - L'A' + 1) : std::nullopt;
}

/// For the built-ins that do one thing to one path.
void ApplyToPath(BuiltinCall& call, Error failure, bool (*apply)(const wchar_t*))
{
    const OwnedWString path = call.Text(0);
    // An empty path fails with the caller's error without reaching the system.
    if (path.empty() || !apply(path.c_str())) RaiseError(failure);
}

void ChDir(BuiltinCall& call)
{
    // The directory functions of the C runtime return 0 for success, while `DeleteFileW` returns
    // nonzero. Each lambda turns its own convention into the bool that `ApplyToPath` expects.
    ApplyToPath(call, Error::DirectoryNotFound, [](const wchar_t* path) { return _wchdir(path) == 0; });
}
void Kill(BuiltinCall& call)
{
    ApplyToPath(call, Error::FileNotKilled, [](const wchar_t* path) { return DeleteFileW(path) != 0; });
}
void MkDir(BuiltinCall& call)
{
    ApplyToPath(call, Error::DirectoryNotCreated, [](const wchar_t* path) { return _wmkdir(path) == 0; });
}
void RmDir(BuiltinCall& call)
{
    ApplyToPath(call, Error::DirectoryNotRemoved, [](const wchar_t* path) { return _wrmdir(path) == 0; });
}

void ChDrive(BuiltinCall& call)
{
    const OwnedWString name = call.Text(0);
    // An empty name leaves the drive unchanged and is no error. Otherwise only the first character
    // counts, so "D:\data" selects drive 4.
    if (name.empty()) return;
    const std::optional<int> drive = DriveNumberOf(name.front());
    if (!drive || _chdrive(*drive) != 0) RaiseError(Error::DirectoryNotFound);
}

void CurDir(BuiltinCall& call)
{
    // `_wgetdcwd` takes 0 for the current drive. The optional then holds 0 and still counts as
    // present, so `!drive` below is true only for a name that doesn't begin with a letter.
    constexpr int kCurrentDrive = 0;
    const OwnedWString name = call.Text(0);
    const std::optional<int> drive = name.empty() ? kCurrentDrive : DriveNumberOf(name.front());
    wchar_t directory[kLongestDirectory + 1];
    // A missing drive and a directory too long for the buffer both end in this same error.
    if (!drive || !_wgetdcwd(*drive, directory, std::size(directory))) return RaiseError(Error::DriveNotFound);
    call.result->SetText(directory);
}

void Dir(BuiltinCall& call)
{
    KV_Macroobject* instance = RunningInstance(call.code);
    // Without a running macro object there is nothing to search with; no result is stored and no
    // error raised here.
    if (!instance) return;
    OwnedWString pattern = call.Text(0);
    const int attributes = call.Int16(1);
    // A trailing backslash means everything in that directory: "C:\temp\" becomes "C:\temp\*.*". A
    // request for the volume label keeps the path as it is.
    if (pattern.ends_with(L'\\') && !(attributes & kVolumeAttribute)) pattern += L"*.*";
    // An empty pattern is passed as null, which keeps it distinct from a real one.
    call.result->SetText(instance->Dir(pattern.empty() ? nullptr : pattern.c_str(), attributes));
}

void FileCopy(BuiltinCall& call)
{
    const OwnedWString source = call.Text(0);
    // Testing the source first lets a failed copy be blamed on the destination. FALSE in the copy
    // call means that an existing destination is overwritten.
    if (!KV_Stream::CanOpenForInput(source.c_str())) return RaiseError(Error::SourceNotOpened);
    if (!CopyFileW(source.c_str(), call.Text(1).c_str(), FALSE)) RaiseError(Error::DestinationNotCreated);
}

void FileDateTime(BuiltinCall& call)
{
    if (const std::optional<DATE> written = GetFileDateTime(call.Text(0)))
        call.result->SetDate(*written);
    else
        RaiseError(Error::CouldNotOpenFile);
}

void FileLen(BuiltinCall& call)
{
    // The length is taken from a stream opened for input, so a file that can't be opened that way
    // yields no result.
    KV_Stream stream(call.Text(0).c_str(), {FileMode::Input});
    if (stream.IsOk()) call.result->SetInt64OrInt32(stream.GetLength());
}

/// Nothing after raising.
std::optional<DWORD> AttributesOf(const OwnedWString& path)
{
    // An empty path is treated like a file that doesn't exist, so both raise the same error.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure<std::optional<DWORD>>(Error::CouldNotOpenFile);
    return attributes;
}

void GetAttr(BuiltinCall& call)
{
    if (const auto attributes = AttributesOf(call.Text(0)))
        call.result->SetInt16(attributes == FILE_ATTRIBUTE_NORMAL ? 0 : static_cast<int16_t>(*attributes));
}

void SetAttr(BuiltinCall& call)
{
    const OwnedWString path = call.Text(0);
    const auto old = AttributesOf(path);
    // Attributes outside the low byte survive: old 0x2020 with a requested 1 gives 0x2000 | 0x01 =
    // 0x2001. If the old ones couldn't be read, the error has already been raised and nothing is
    // set.
    if (old && !SetFileAttributesW(path.c_str(), (*old & ~kSettableAttributes) | (call.Int16(1) & kSettableAttributes)))
        RaiseError(Error::CouldNotOpenFile);
}

void Rename(BuiltinCall& call) { RenameFile(call.Text(0).c_str(), call.Text(1).c_str()); }

} // namespace

BuiltinFamily FileSystemBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::ChDir, "$", kNoResult, ChDir),
        Builtin(Token::ChDrive, "$", kNoResult, ChDrive),
        Builtin(Token::CurDir, "[$", KV_STR, CurDir),
        Builtin(Token::Dir, "[$%", KV_STR, Dir),
        Builtin(Token::FileCopy, "$$", kNoResult, FileCopy),
        Builtin(Token::FileDateTime, "$", KV_DAT, FileDateTime),
        Builtin(Token::FileLen, "$", KV_WIDEINT, FileLen),
        Builtin(Token::GetAttr, "$", KV_INT16, GetAttr),
        Builtin(Token::Kill, "$", kNoResult, Kill),
        Builtin(Token::MkDir, "$", kNoResult, MkDir),
        Builtin(Token::Rename, "$$", kNoResult, Rename).NetOnly(),
        Builtin(Token::RmDir, "$", kNoResult, RmDir),
        Builtin(Token::SetAttr, "$%", kNoResult, SetAttr),
    };
    return kFamily;
}

} // namespace kvb
