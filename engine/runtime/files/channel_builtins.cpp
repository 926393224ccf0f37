// Built-ins that work on file channels, among them the .NET dialect's forms of the file statements.
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/files/print_text.h"
#include "engine/runtime/files/stream_table.h"

namespace kvb {
namespace {

// Stands for an omitted argument of `FileOpen`. It is also the lowest share value, which the lock
// table relies on.
constexpr int kUnspecified = -1;

/// Hands the body the channel that an argument numbers, if that is open.
template <void (*Body)(BuiltinCall&, KV_Stream&), size_t position = 0>
void OnChannel(BuiltinCall& call)
{
    // Without a stream the body is not called and no result is stored here. `position` exists
    // because the classic Input takes its channel as the second argument.
    if (KV_Stream* stream = call[position].GetStream(call.code)) Body(call, *stream);
}

void IsAtEnd(BuiltinCall& call, KV_Stream& stream) { call.result->SetBool(stream.IsEof()); }
void Loc(BuiltinCall& call, KV_Stream& stream) { call.result->SetInt64OrInt32(stream.GetLoc()); }
void Lof(BuiltinCall& call, KV_Stream& stream) { call.result->SetInt64OrInt32(stream.GetLength()); }

void FileAttr(BuiltinCall& call, KV_Stream& stream)
{
    enum { kMode = 1, kHandle = 2 };
    // The .NET form accepts only the channel, so there the default always selects the mode.
    switch (call.Int16(1, kMode)) {
    case kMode: return call.result->SetInt32(ToNumber(stream.GetMode()));
    case kHandle: return call.result->SetInt32(stream.GetHandle());
    default: return RaiseError(Error::InvalidArgument);
    }
}

void Seek(BuiltinCall& call, KV_Stream& stream)
{
    // One function serves both uses. If the value is used, the position is reported and a second
    // argument is ignored; otherwise that argument is the new position and must be present.
    if (call.valueUsed)
        call.result->SetInt64OrInt32(stream.GetSeekPosition());
    else if (call.Optional(1))
        stream.SetPosition(call[1].GetInt64OrInt32());
    else
        RaiseError(Error::InvalidArgument);
}

// The count's place is a template parameter because the dialects order the arguments differently:
// the classic Input has the count first, InputString has the channel first.
template <size_t countPosition>
void InputCharacters(BuiltinCall& call, KV_Stream& stream)
{
    if (stream.GetMode() != FileMode::Input && stream.GetMode() != FileMode::Binary)
        return RaiseError(Error::WrongFileMode);
    const int32_t count = call.Int32(countPosition);
    // Zero is allowed and goes on to `TakeChars`; only negative counts are refused.
    if (count < 0) return RaiseError(Error::TypeMismatch);

    if (const auto text = stream.TakeChars(count))
        call.result->SetText(*text);
    else if (!call.code.StopRequested())
        RaiseError(Error::PastEndOfFile);
}

void LineInput(BuiltinCall& call, KV_Stream& stream)
{
    // If no line could be read, the result is left alone and nothing is raised here.
    if (const auto line = stream.ReadLine()) call.result->SetText(*line);
}

template <LockAction action>
void LockRecords(BuiltinCall& call, KV_Stream& stream)
{
    // An omitted record number stays distinct from any given number, so `Between` can tell no
    // bounds, one bound and two bounds apart.
    const auto record = [&](size_t position) {
        return call.Optional(position) ? std::optional(call[position].GetInt64OrInt32()) : std::nullopt;
    };
    stream.LockRange(RecordRange::Between(record(1), record(2)), action);
}

enum class LineEnd { None, Added };

template <PrintForm form, LineEnd lineEnd>
void PrintItems(BuiltinCall& call)
{
    // An item's text may come from macro code, so the channel is looked up afterwards.
    TextBuffer text;
    // Argument 0 is the channel, so items start at 1, and the first is flagged for the formatter.
    // An omitted item is still passed on as absent. With the channel alone, the line forms write
    // just a line end.
    for (size_t position = 1; position < call.arguments.size(); ++position)
        AppendPrintItem(text, form, position == 1, call.Optional(position));
    if (lineEnd == LineEnd::Added) text.Append(kFileLineEnd);
    // The whole text is built first and written in one call, so an invalid channel is noticed only
    // after every item has been converted.
    if (KV_Stream* stream = call[0].GetStream(call.code)) PrintToStream(call.code, *stream, text.View());
}

bool IsFileMode(FileMode mode)
{
    using enum FileMode;
    // The mode is cast from any 16-bit number, so it is compared with each member instead of
    // relying on their numeric order.
    return mode == Input || mode == Output || mode == Random || mode == Append || mode == Binary;
}

void FileOpen(BuiltinCall& call)
{
    // By the members of OpenShare, from -1 on.
    static constexpr FileLock kLocks[] = {FileLock::None, FileLock::None, FileLock::Write, FileLock::Read,
                                          FileLock::ReadWrite};

    const auto mode = static_cast<FileMode>(call.Int16(2));
    const auto access = static_cast<FileAccess>(call.Int16(3, kUnspecified));
    // Subtracting -1 shifts the share value to a table index: -1 gives 0 and 3 gives 4. As the
    // index is unsigned, -2 wraps to a huge number, and the one comparison with the table size
    // rejects it just as it rejects 4.
    const size_t share = call.Int16(4, kUnspecified) - kUnspecified;
    const int recordLength = call.Int16(5, kUnspecified);
    const bool isAccess =
        access == FileAccess::Default || (access >= FileAccess::Read && access <= FileAccess::ReadWrite);
    if (!IsFileMode(mode) || !isAccess || share >= std::size(kLocks)) return RaiseError(Error::InvalidArgument);

    // The record length matters only for Random; all other modes use 1, whatever was passed. An
    // omitted length reaches `OpenStream` as -1 in Random mode.
    const OpenOptions options{mode, access, kLocks[share], mode == FileMode::Random ? recordLength : 1};
    OpenStream(call.code, call.Int16(0), call.Text(1).c_str(), options);
}

void FileClose(BuiltinCall& call)
{
    // Without arguments the streams of the instance are closed, and the loop below has nothing to
    // do.
    if (call.arguments.empty()) CloseInstanceStreams(call.code);
    for (KV_Value* number : call.arguments)
        if (number && !call.code.StopRequested()) CloseStream(call.code, number->GetInt16());
}

void FreeFile(BuiltinCall& call)
{
    // Finds the lowest unused number in the shared range but doesn't reserve it: two calls with no
    // open in between give the same number.
    for (int number = kFirstSharedFileNumber; number <= kLastFileNumber; ++number)
        if (!call.code.Streams().Find(number)) return call.result->SetInt16(number);
    RaiseError(Error::BadStreamNumber);
}

// Closes everything in the code unit's stream table, whereas `FileClose` without arguments goes
// through `CloseInstanceStreams`.
void ResetChannels(BuiltinCall& call) { call.code.Streams().CloseAll(); }

} // namespace

BuiltinFamily ChannelBuiltins()
{
    // A token may appear twice if the dialects take different arguments. Such rows must be limited
    // to one dialect each, as with FileAttr and Seek. The template arguments must agree with the
    // argument order in the same row.
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(kEofToken, "%", KV_BOOL, OnChannel<IsAtEnd>),
        Builtin(Token::FileAttr, "%[%", KV_INT32, OnChannel<FileAttr>).ClassicOnly(),
        Builtin(Token::FileAttr, "%", KV_INT32, OnChannel<FileAttr>).NetOnly(),
        Builtin(Token::FileClose, "[%+", kNoResult, FileClose).NetOnly(),
        Builtin(Token::FileOpen, "%$%[%%%", kNoResult, FileOpen).NetOnly(),
        Builtin(Token::FreeFile, kNoArgumentList, KV_INT16, FreeFile),
        Builtin(Token::Input, "&%", KV_STR, OnChannel<InputCharacters<0>, 1>).ClassicOnly(),
        Builtin(Token::InputString, "%&", KV_STR, OnChannel<InputCharacters<1>>).NetOnly(),
        Builtin(Token::LineInput, "%", KV_STR, OnChannel<LineInput>).NetOnly(),
        Builtin(Token::Loc, "%", KV_WIDEINT, OnChannel<Loc>),
        Builtin(Token::Lock, "%[&&", kNoResult, OnChannel<LockRecords<LockAction::Lock>>).NetOnly(),
        Builtin(Token::LOF, "%", KV_WIDEINT, OnChannel<Lof>),
        Builtin(Token::Print, "%[?+", kNoResult, PrintItems<PrintForm::Print, LineEnd::None>).NetOnly(),
        Builtin(Token::PrintLine, "%[?+", kNoResult, PrintItems<PrintForm::Print, LineEnd::Added>).NetOnly(),
        Builtin(Token::Reset, kNoArgumentList, kNoResult, ResetChannels),
        Builtin(Token::Seek, "%", KV_WIDEINT, OnChannel<Seek>).ClassicOnly(),
        Builtin(Token::Seek, "%[/", KV_WIDEINT, OnChannel<Seek>).NetOnly(),
        Builtin(Token::Unlock, "%[&&", kNoResult, OnChannel<LockRecords<LockAction::Unlock>>).NetOnly(),
        Builtin(Token::Write, "%[?+", kNoResult, PrintItems<PrintForm::Write, LineEnd::None>).NetOnly(),
        Builtin(Token::WriteLine, "%[?+", kNoResult, PrintItems<PrintForm::Write, LineEnd::Added>).NetOnly(),
    };
    return kFamily;
}

} // namespace kvb
