// A file channel: one file that a macro has opened.
//
// Failures are raised as run-time errors and leave the channel open. All positions count from 1.
#pragma once

#include "engine/core/type_mask.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvb {

/// Macros see these numbers through `FileAttr` and `FileOpen`.
enum class FileMode { Input = 1, Output = 2, Random = 4, Append = 8, Binary = 32 };
enum class FileAccess { Default = -1, Read = 1, Write = 2, ReadWrite = 3 };
/// What others may not do while the file is open.
enum class FileLock { None, Shared, Read, Write, ReadWrite };

enum class LockAction { Unlock, Lock };

struct OpenOptions {
    FileMode mode = FileMode::Input;
    FileAccess access = FileAccess::Default; ///< counts for Random and Binary only
    FileLock lock = FileLock::None;
    int recordLength = 1; ///< counts for Random only
};

/// Records of a Random file, or bytes of any other.
struct RecordRange {
    static constexpr int32_t kToTheEnd = INT32_MAX;

    int64_t first = 1;
    int32_t count = kToTheEnd;

    /// The range of a Lock statement; empty when `last` lies before `first`.
    static RecordRange Between(std::optional<int64_t> first, std::optional<int64_t> last);
    bool operator==(const RecordRange&) const = default;
};

class KV_Stream final : Pinned {
public:
    /// `IsOk` tells whether the file could be opened.
    KV_Stream(const wchar_t* fileName, const OpenOptions& options);
    ~KV_Stream();

    /// Raises nothing.
    static bool CanOpenForInput(const wchar_t* fileName);

    /// False from the first failed open, read or write on.
    bool IsOk() const { return ok_; }
    FileMode GetMode() const { return mode_; }
    bool IsRandom() const { return mode_ == FileMode::Random; }
    /// The C run-time's handle.
    int GetHandle() const { return handle_; }

    /// The first text written to a new file chooses its encoding by beginning with a byte-order mark.
    void WriteText(std::wstring_view text);

    /// The three answer nothing at the end of the data, and raise nothing for it.
    std::optional<wchar_t> PeekChar();
    std::optional<wchar_t> ReadChar();
    /// Consumes blanks and tabs and the character after them, which it answers.
    std::optional<wchar_t> SkipBlanks();
    /// Consumes the text up to a carriage return, and a line feed after that. Raises when there is nothing left.
    std::optional<std::wstring> ReadLine();
    /// Consumes exactly `count` characters; answers nothing, and consumes nothing, when there are fewer.
    std::optional<std::wstring> TakeChars(size_t count);
    /// Whether a read has already met the end and everything before it is consumed.
    bool AtEndOfData() const { return endOfFile_ && Unread().empty(); }
    /// The value of `EOF`.
    bool IsEof();

    /// Moves raw bytes for Get and Put. A short read is filled up with zeros. The first read that finds nothing at all
    /// answers false without raising; every other false has raised.
    bool Transfer(kvb::Transfer direction, void* memory, size_t elementSize, size_t count = 1);
    /// Whether a `StreamRecordScope` is open, so that the next transfer is part of a larger variable.
    bool IsNested() const { return recordDepth_ > 0; }

    /// The values of `LOF`, `Seek` and `Loc`. Files with a byte-order mark count characters.
    int64_t GetLength();
    /// What a Binary file holds after the position, or what is left of the record of a Random one.
    uint64_t BytesLeft();
    int64_t GetSeekPosition();
    int64_t GetLoc();
    /// A position below 1 answers false without raising.
    bool SetPosition(int64_t position);

    /// Locks or unlocks a range without remembering it.
    bool LockRange(RecordRange range, LockAction action);
    /// The Lock and Unlock statements: a text file is locked whole, and only a range that was locked can be unlocked.
    void Lock(RecordRange range, LockAction action);

private:
    friend class StreamRecordScope;

    enum class Encoding { Ansi, Utf16, Utf16BigEndian, Utf8 };

    static Encoding ReadByteOrderMark(int handle);
    void PrepareAppending(const wchar_t* fileName);
    void DecodeWholeFile();
    std::wstring_view BeginText(std::wstring_view text);

    bool IsUtf16() const { return encoding_ == Encoding::Utf16 || encoding_ == Encoding::Utf16BigEndian; }
    bool IsDecoded() const { return encoding_ == Encoding::Utf8 && mode_ == FileMode::Input; }
    bool HasRecords() const { return mode_ == FileMode::Random || mode_ == FileMode::Binary; }
    bool CanRead() const { return access_ != FileAccess::Write; }
    bool CanWrite() const { return access_ != FileAccess::Read; }

    std::wstring_view Unread() const { return std::wstring_view(readAhead_).substr(consumed_); }
    bool FillReadBuffer(size_t count);
    bool FetchDecoded(size_t count);
    bool FetchUtf16(size_t count);
    bool FetchAnsi(size_t count);
    void StopAtControlZ(size_t fetchedFrom);
    int64_t PositionsTakenBy(std::wstring_view text) const;
    void DropReadAhead();

    bool Fail();
    bool Commit();
    size_t ReadBytes(void* memory, size_t size);
    bool WriteBytes(std::string_view bytes);
    std::optional<int64_t> ByteOffsetOf(int64_t position) const;
    bool SeekTo(int64_t position);
    bool ReserveRecordBytes(uint64_t size);
    bool ApplyLock(RecordRange range, LockAction action);

    int handle_ = -1;
    FileMode mode_;
    FileAccess access_;
    bool ok_ = true;
    bool endOfFile_ = false;

    int recordLength_;
    int64_t currentRecord_ = 1;
    unsigned recordDepth_ = 0;
    size_t recordBytesLeft_ = 0;

    Encoding encoding_ = Encoding::Ansi;
    bool awaitsFirstText_ = false; ///< which may begin with a byte-order mark
    wchar_t heldSurrogate_ = 0;    ///< ended the last text written as UTF-8

    std::wstring readAhead_;
    size_t consumed_ = 0;
    std::wstring decoded_; ///< all of a UTF-8 input file
    int64_t decodedPosition_ = 0;

    std::vector<RecordRange> locks_;
};

/// Makes the transfers of one variable share one record of a Random file. Tests false, with an error raised, when the
/// record cannot be reached.
class [[nodiscard]] StreamRecordScope : Pinned {
public:
    explicit StreamRecordScope(KV_Stream& stream);
    ~StreamRecordScope();

    explicit operator bool() const { return stream_ != nullptr; }

private:
    KV_Stream* stream_;
};

/// Renames or moves a file or a directory.
void RenameFile(const wchar_t* oldName, const wchar_t* newName);

} // namespace kvb
