// Opening a file channel, and its raw transfers, positions and locks.
#include "engine/runtime/files/stream.h"

#include "base/scope.h"
#include "engine/core/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace kvb {
namespace {

constexpr int kSequentialBlockSize = 128; // what Loc counts in a text file

FileAccess AccessOf(const OpenOptions& options)
{
    switch (options.mode) {
    case FileMode::Input: return FileAccess::Read;
    case FileMode::Output:
    case FileMode::Append: return FileAccess::Write;
    default: return options.access == FileAccess::Default ? FileAccess::ReadWrite : options.access;
    }
}

int OpenFlagsOf(FileMode mode, FileAccess access)
{
    const int flags = _O_BINARY | (access == FileAccess::Read    ? _O_RDONLY
                                   : access == FileAccess::Write ? _O_WRONLY
                                                                 : _O_RDWR);
    switch (mode) {
    case FileMode::Input: return flags | _O_SEQUENTIAL;
    case FileMode::Output: return flags | _O_SEQUENTIAL | _O_CREAT | _O_TRUNC;
    case FileMode::Append: return flags | _O_SEQUENTIAL | _O_CREAT | _O_APPEND;
    default: return flags | _O_RANDOM | _O_CREAT;
    }
}

int ShareModeOf(FileLock lock)
{
    switch (lock) {
    case FileLock::Read: return _SH_DENYRD;
    case FileLock::Write: return _SH_DENYWR;
    case FileLock::ReadWrite: return _SH_DENYRW;
    default: return _SH_DENYNO;
    }
}

int OpenToLook(const wchar_t* fileName) { return _wsopen(fileName, _O_BINARY | _O_RDONLY, _SH_DENYNO); }

} // namespace

RecordRange RecordRange::Between(std::optional<int64_t> first, std::optional<int64_t> last)
{
    RecordRange range{first.value_or(1)};
    if (!last) return range;
    const uint64_t distance = static_cast<uint64_t>(*last) - static_cast<uint64_t>(range.first);
    range.count = *last < range.first ? 0 : static_cast<int32_t>(std::min<uint64_t>(distance, kToTheEnd - 1) + 1);
    return range;
}

KV_Stream::KV_Stream(const wchar_t* fileName, const OpenOptions& options)
    : mode_(options.mode), access_(AccessOf(options)), recordLength_(IsRandom() ? options.recordLength : 1),
      awaitsFirstText_(mode_ == FileMode::Output)
{
    if (mode_ == FileMode::Append) PrepareAppending(fileName);
    handle_ = _wsopen(fileName, OpenFlagsOf(mode_, access_), ShareModeOf(options.lock), _S_IREAD | _S_IWRITE);
    if (handle_ < 0) {
        ok_ = Failure(Error::CouldNotOpenFile);
    } else if (mode_ == FileMode::Input) {
        ScopeExit closeOnThrow([this] { _close(handle_); });
        encoding_ = ReadByteOrderMark(handle_);
        if (IsDecoded()) DecodeWholeFile();
        closeOnThrow.Dismiss();
    }
}

KV_Stream::~KV_Stream()
{
    if (handle_ < 0) return;
    for (const RecordRange& range : locks_) ApplyLock(range, LockAction::Unlock);
    _close(handle_);
}

bool KV_Stream::CanOpenForInput(const wchar_t* fileName)
{
    const int handle = OpenToLook(fileName);
    return handle >= 0 && _close(handle) == 0;
}

void KV_Stream::PrepareAppending(const wchar_t* fileName)
{
    const int existing = OpenToLook(fileName);
    if (existing >= 0) {
        encoding_ = ReadByteOrderMark(existing);
        _close(existing);
    }
    awaitsFirstText_ = existing < 0 || encoding_ != Encoding::Ansi;
}

bool KV_Stream::Fail() { return ok_ = Failure(Error::FileOperationFailed); }

bool KV_Stream::Commit() { return !CanWrite() || _commit(handle_) == 0 || Fail(); }

size_t KV_Stream::ReadBytes(void* memory, size_t size)
{
    const int result = _read(handle_, memory, size);
    const size_t count = std::max(result, 0);
    std::memset(static_cast<char*>(memory) + count, 0, size - count);
    if (result < 0)
        Fail();
    else if (count == 0)
        endOfFile_ = true;
    return count;
}

bool KV_Stream::WriteBytes(std::string_view bytes)
{
    // A full disk shows as a short count.
    if (!bytes.empty() && _write(handle_, bytes.data(), bytes.size()) != std::ssize(bytes)) return Fail();
    endOfFile_ = false;
    return true;
}

bool KV_Stream::Transfer(kvb::Transfer direction, void* memory, size_t elementSize, size_t count)
{
    const bool reading = direction == kvb::Transfer::Get;
    if (!Unread().empty()) return Failure(Error::WrongFileMode);
    if (reading && !CanRead()) return Failure(Error::NoReadAccess);
    if (reading && endOfFile_) return Failure(Error::PastEndOfFile);
    if (!reading && !CanWrite()) return Failure(Error::NoWriteAccess);

    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    if (!ReserveRecordBytes(total)) return false;
    if (total > INT32_MAX) return Failure(Error::FileOperationFailed);

    const auto size = static_cast<size_t>(total);
    const bool moved =
        reading ? size == 0 || ReadBytes(memory, size) > 0 : WriteBytes({static_cast<char*>(memory), size});
    if (reading && !moved && !endOfFile_) RaiseError(Error::InputTypeMismatch);
    if (IsRandom()) {
        recordBytesLeft_ -= size;
        if (!IsNested()) ++currentRecord_;
    }
    return moved;
}

bool KV_Stream::ReserveRecordBytes(uint64_t size)
{
    if (!IsRandom()) return true;
    if (!IsNested()) {
        if (!SeekTo(currentRecord_)) return false;
        recordBytesLeft_ = recordLength_;
    }
    return size <= recordBytesLeft_ || Failure(Error::RecordLengthExceeded);
}

int64_t KV_Stream::GetLength()
{
    if (IsDecoded()) return decoded_.size();
    if (!Commit()) return 0;
    const int64_t bytes = _filelengthi64(handle_);
    if (bytes < 0) return Failure<int64_t>(Error::FileOperationFailed);
    return IsUtf16() && mode_ == FileMode::Input ? bytes / 2 - 1 : bytes;
}

uint64_t KV_Stream::BytesLeft()
{
    if (IsRandom()) return recordBytesLeft_;
    const int64_t length = GetLength();
    const int64_t position = _telli64(handle_);
    return position < 0 || length < position ? 0 : length - position;
}

int64_t KV_Stream::GetSeekPosition()
{
    if (IsRandom()) return currentRecord_;
    int64_t fetched = IsDecoded() ? decodedPosition_ : _telli64(handle_);
    if (fetched < 0) fetched = Failure<int64_t>(Error::FileOperationFailed);
    if (IsUtf16()) fetched = std::max<int64_t>(fetched / 2 - 1, 0);
    return fetched - PositionsTakenBy(Unread()) + 1;
}

int64_t KV_Stream::GetLoc()
{
    const int64_t passed = GetSeekPosition() - 1;
    return HasRecords() || IsDecoded() ? passed : passed / kSequentialBlockSize;
}

bool KV_Stream::SetPosition(int64_t position)
{
    if (position < 1) return false;
    if (IsDecoded()) {
        DropReadAhead();
        decodedPosition_ = position - 1;
        endOfFile_ = decodedPosition_ > std::ssize(decoded_);
    } else if (!SeekTo(position)) {
        return false;
    }
    currentRecord_ = position;
    return ok_;
}

std::optional<int64_t> KV_Stream::ByteOffsetOf(int64_t position) const
{
    // The mark of a UTF-16 file takes the place of one character.
    int64_t offset;
    if (position < 1 ||
        __builtin_mul_overflow(IsUtf16() ? position : position - 1, IsUtf16() ? 2 : recordLength_, &offset))
        return std::nullopt;
    return offset;
}

bool KV_Stream::SeekTo(int64_t position)
{
    const std::optional<int64_t> offset = ByteOffsetOf(position);
    if (!offset || _lseeki64(handle_, *offset, SEEK_SET) < 0) return Failure(Error::FileOperationFailed);
    DropReadAhead();
    endOfFile_ = false;
    return true;
}

bool KV_Stream::ApplyLock(RecordRange range, LockAction action)
{
    const std::optional<int64_t> offset = ByteOffsetOf(range.first);
    const int64_t size = static_cast<int64_t>(range.count) * recordLength_;
    if (IsDecoded() || !offset || size < 1 || (size > INT32_MAX && range.count != RecordRange::kToTheEnd)) return false;

    // The run-time's own locking works at the file position, which a lock must not move.
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle_));
    const auto apply = action == LockAction::Lock ? LockFile : UnlockFile;
    return apply(file, static_cast<DWORD>(*offset), *offset >> 32, static_cast<DWORD>(size), size >> 32);
}

bool KV_Stream::LockRange(RecordRange range, LockAction action)
{
    return ApplyLock(range, action) || Failure(Error::FileOperationFailed);
}

void KV_Stream::Lock(RecordRange range, LockAction action)
{
    if (!Commit()) return;
    if (!HasRecords()) {
        LockRange({}, action);
    } else if (action == LockAction::Lock) {
        if (LockRange(range, action)) locks_.push_back(range);
    } else if (std::erase(locks_, range) > 0) {
        LockRange(range, action);
    } else {
        RaiseError(Error::FileOperationFailed);
    }
}

StreamRecordScope::StreamRecordScope(KV_Stream& stream) : stream_(stream.ReserveRecordBytes(0) ? &stream : nullptr)
{
    if (stream_) ++stream_->recordDepth_;
}

StreamRecordScope::~StreamRecordScope()
{
    if (stream_ && --stream_->recordDepth_ == 0 && stream_->IsRandom()) ++stream_->currentRecord_;
}

void RenameFile(const wchar_t* oldName, const wchar_t* newName)
{
    if (!MoveFileW(oldName, newName)) RaiseError(Error::FileNotRenamed);
}

} // namespace kvb
