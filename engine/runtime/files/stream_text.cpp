// The text side of a file channel: encodings, the read-ahead, characters and lines.
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/runtime/files/stream.h"
#include "engine/runtime/files/utf8.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cstdio>
#include <io.h>

namespace kvb {
namespace {

using namespace std::literals;

constexpr size_t kReadAheadSize = 1024;
// Caps one fetch, so a request for a huge count does not allocate it all before the file has
// proved that long. FillReadBuffer loops for the rest: 200000 characters of UTF-16 take four
// fetches.
constexpr size_t kLargestFetch = 64 * 1024;
constexpr wchar_t kControlZ = 26;

constexpr auto kUtf16Mark = "\xFF\xFE"sv;
constexpr auto kUtf16BigEndianMark = "\xFE\xFF"sv;
constexpr auto kUtf8Mark = "\xEF\xBB\xBF"sv;

void SwapBytes16(std::wstring& units)
{
    for (wchar_t& unit : units) unit = __builtin_bswap16(unit);
}

std::string_view BytesOf(std::wstring_view units)
{
    return {reinterpret_cast<const char*>(units.data()), units.size() * sizeof(wchar_t)};
}

// Walks from the first byte, because the value of the last byte alone does not tell a lead byte
// from a trail byte. With lead, trail, lead the position goes 0, 2, 4 and passes the size of 3, so
// the last character is cut in half. `bytes` must begin at a character boundary.
bool EndsInLeadByte(std::string_view bytes)
{
    const UINT codePage = OA_NlsGetThreadACP();
    CPINFO info;
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize == 1) return false;
    size_t next = 0;
    while (next < bytes.size()) next += IsDBCSLeadByteEx(codePage, bytes[next]) ? 2 : 1;
    return next > bytes.size();
}

} // namespace

/// Leaves the file position behind the mark.
KV_Stream::Encoding KV_Stream::ReadByteOrderMark(int handle)
{
    char buffer[kUtf8Mark.size()];
    // A failed read answers -1, which becomes an empty start and so Ansi.
    const std::string_view start(buffer, std::max(_read(handle, buffer, sizeof buffer), 0));
    if (start == kUtf8Mark) return Encoding::Utf8;

    const Encoding encoding = start.starts_with(kUtf16Mark)            ? Encoding::Utf16
                              : start.starts_with(kUtf16BigEndianMark) ? Encoding::Utf16BigEndian
                                                                       : Encoding::Ansi;
    // Up to three bytes were read, but a UTF-16 mark has two and Ansi text has none, so the
    // position goes back to 2 or 0. After a UTF-8 mark it is already right.
    _lseeki64(handle, encoding == Encoding::Ansi ? 0 : kUtf16Mark.size(), SEEK_SET);
    return encoding;
}

void KV_Stream::DecodeWholeFile()
{
    char chunk[4096];
    size_t kept = 0;
    // The bytes of a sequence cut by the end of the chunk move to its front, and the next read
    // continues behind them. If two bytes of a three-byte sequence end the chunk, `kept` is 2 and
    // the third lands at index 2. What is still incomplete when the file ends is dropped.
    while (const size_t count = ReadBytes(chunk + kept, sizeof chunk - kept)) {
        const char* end = chunk + kept + count;
        kept = DecodeUtf8Append(decoded_, {chunk, end});
        std::copy(end - kept, end, chunk);
    }
    // From here on the end that counts is that of the decoded text, which FetchDecoded reports.
    endOfFile_ = false;
}

/// Answers the first text without its mark. A file that already has a mark keeps its encoding.
std::wstring_view KV_Stream::BeginText(std::wstring_view text)
{
    static constexpr struct {
        std::wstring_view characters;
        Encoding encoding;
        std::string_view bytes;
    } kMarks[] = {
        {L"\xFEFF", Encoding::Utf16, kUtf16Mark},
        {L"\xFFFE", Encoding::Utf16BigEndian, kUtf16BigEndianMark},
        {L"\xEF\xBB\xBF", Encoding::Utf8, kUtf8Mark},
    };

    for (const auto& mark : kMarks) {
        if (!text.starts_with(mark.characters)) continue;
        if (encoding_ == Encoding::Ansi) {
            encoding_ = mark.encoding;
            WriteBytes(mark.bytes);
        }
        return text.substr(mark.characters.size());
    }
    return text;
}

void KV_Stream::WriteText(std::wstring_view text)
{
    // The exchange lets only the first write look for a mark, even when that write is empty. Later
    // texts that begin with the same characters are written unchanged.
    if (std::exchange(awaitsFirstText_, false)) text = BeginText(text);
    // In a Binary file the text goes where the macro has read to, not where the read-ahead has.
    if (CanWrite() && !Unread().empty() && !SeekTo(GetSeekPosition())) return;

    switch (encoding_) {
    case Encoding::Ansi: WriteBytes(ToAnsiString(text)); break;
    case Encoding::Utf16: WriteBytes(BytesOf(text)); break;
    case Encoding::Utf16BigEndian: {
        // The view belongs to the caller, so the bytes are swapped in a copy.
        std::wstring swapped(text);
        SwapBytes16(swapped);
        WriteBytes(BytesOf(swapped));
        break;
    }
    // The held surrogate lives in the stream, so a pair split over two writes still becomes one
    // four-byte sequence.
    case Encoding::Utf8: WriteBytes(EncodeUtf8(text, heldSurrogate_)); break;
    }
}

/// Answers whether `count` characters are now waiting.
bool KV_Stream::FillReadBuffer(size_t count)
{
    while (Unread().size() < count) {
        // Dropping the consumed characters first makes `before` the number still unread, and stops
        // the buffer from growing with the file.
        readAhead_.erase(0, std::exchange(consumed_, 0));
        const size_t before = readAhead_.size();
        const size_t missing = std::min(count - before, kLargestFetch);
        const bool complete = IsDecoded() ? FetchDecoded(missing)
                              : IsUtf16() ? FetchUtf16(missing)
                                          : FetchAnsi(missing);
        if (mode_ == FileMode::Input) StopAtControlZ(before);
        // A short fetch or one that added nothing means that no more will come. After a Ctrl-Z in
        // the middle of a fetch the loop may run once more; that fetch meets the Ctrl-Z first,
        // adds nothing and ends it.
        if (!complete || readAhead_.size() == before) break;
    }
    return Unread().size() >= count;
}

bool KV_Stream::FetchDecoded(size_t count)
{
    const size_t before = readAhead_.size();
    // The test also protects `append`, which throws for a start beyond the end of the string.
    if (decodedPosition_ < std::ssize(decoded_))
        readAhead_.append(decoded_, decodedPosition_, count);
    else
        endOfFile_ = true;
    decodedPosition_ += readAhead_.size() - before;
    return readAhead_.size() - before == count;
}

bool KV_Stream::FetchUtf16(size_t count)
{
    std::wstring units(count, L'\0');
    // The division rounds down, so an odd byte at the end of the file yields no character.
    units.resize(ReadBytes(units.data(), count * sizeof(wchar_t)) / sizeof(wchar_t));
    if (encoding_ == Encoding::Utf16BigEndian) SwapBytes16(units);
    readAhead_ += units;
    return units.size() == count;
}

// Counts bytes, not characters. In a double-byte code page `count` bytes can give fewer
// characters, and FillReadBuffer then asks again for what is missing.
bool KV_Stream::FetchAnsi(size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(ReadBytes(bytes.data(), count));
    // Fetches the other half of a split character, since the two halves cannot be converted apart.
    // The result may then be one byte longer than asked, hence the `>=` below.
    if (char trail; EndsInLeadByte(bytes) && ReadBytes(&trail, 1)) bytes += trail;
    readAhead_ += FromAnsi(bytes);
    return bytes.size() >= count;
}

/// Steps back to a Ctrl-Z among the characters just fetched, so that every later fetch meets it first.
void KV_Stream::StopAtControlZ(size_t fetchedFrom)
{
    // Characters before `fetchedFrom` were searched when they were fetched.
    const size_t end = readAhead_.find(kControlZ, fetchedFrom);
    if (end == readAhead_.npos) return;
    // The excess includes the Ctrl-Z itself. If ten UTF-16 units were fetched and it is at index
    // 7, the excess is 3 and the file steps back 6 bytes, to just before it.
    const int64_t excess = PositionsTakenBy(std::wstring_view(readAhead_).substr(end));
    if (IsDecoded())
        decodedPosition_ -= excess;
    else
        _lseeki64(handle_, IsUtf16() ? -2 * excess : -excess, SEEK_CUR);
    readAhead_.resize(end);
    endOfFile_ = true;
}

// The unit matches what StopAtControlZ steps back over: bytes for Ansi, UTF-16 units for the other
// encodings.
int64_t KV_Stream::PositionsTakenBy(std::wstring_view text) const
{
    return encoding_ == Encoding::Ansi && !text.empty() ? ToAnsiString(text).size() : text.size();
}

// `consumed_` is an index into `readAhead_`, so both must be reset together. The file position
// stays behind the dropped characters; moving it is up to the caller.
void KV_Stream::DropReadAhead()
{
    readAhead_.clear();
    consumed_ = 0;
}

std::optional<wchar_t> KV_Stream::PeekChar()
{
    if (!FillReadBuffer(1)) return std::nullopt;
    return readAhead_[consumed_];
}

std::optional<wchar_t> KV_Stream::ReadChar()
{
    // Asks for a whole block to save reads. Getting less is no failure as long as one character
    // came.
    if (Unread().empty()) FillReadBuffer(kReadAheadSize);
    if (Unread().empty()) return std::nullopt;
    return readAhead_[consumed_++];
}

std::optional<wchar_t> KV_Stream::SkipBlanks()
{
    std::optional<wchar_t> ch = ReadChar();
    while (ch == L' ' || ch == L'\t') ch = ReadChar();
    return ch;
}

std::optional<std::wstring> KV_Stream::ReadLine()
{
    std::wstring line;
    for (;;) {
        // Only a Binary or Random file needs a read beyond the line to learn of its end.
        if (HasRecords() || Unread().empty()) FillReadBuffer(kReadAheadSize);
        const std::wstring_view text = Unread();
        if (text.empty()) break;

        // Without a carriage return `find` answers npos and the piece is all that waits; the loop
        // then fetches more and goes on with the same line.
        const std::wstring_view piece = text.substr(0, text.find(L'\r'));
        line += piece;
        consumed_ += piece.size();
        if (piece.size() == text.size()) continue;
        ++consumed_;
        // CR and CR LF both end a line, and the peek finds the LF even when it was not fetched
        // yet. A lone LF stays in the text: "a\nb\rc" gives "a\nb" and then "c".
        if (PeekChar() == L'\n') ++consumed_;
        return line;
    }
    // Text after the last line end still counts as a line. The error comes only when nothing at
    // all was left.
    if (!line.empty()) return line;
    RaiseError(Error::PastEndOfFile);
    return std::nullopt;
}

std::optional<std::wstring> KV_Stream::TakeChars(size_t count)
{
    if (!FillReadBuffer(count)) return std::nullopt;
    // Takes the old position and moves it on in one step. When too few characters wait, the return
    // above leaves them unconsumed.
    return readAhead_.substr(std::exchange(consumed_, consumed_ + count), count);
}

bool KV_Stream::IsEof()
{
    if (CanRead()) return HasRecords() ? AtEndOfData() : !PeekChar();
    RaiseError(Error::NoReadAccess);
    return false;
}

} // namespace kvb
