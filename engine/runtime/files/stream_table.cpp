// File channels by number.
#include "engine/runtime/files/stream_table.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/calls/running_code.h"

namespace kvb {
namespace {

/// Null for a private number while no module instance is running.
StreamTable* TableOfNumber(CodeUnit& code, int number)
{
    // Shared numbers resolve even with no module running. A private number is looked up in
    // whichever instance runs now, so the same number can name different channels in two modules.
    if (number >= kFirstSharedFileNumber) return &code.Streams();
    KV_Macroobject* instance = RunningInstance(code);
    return instance ? &instance->Streams() : nullptr;
}

} // namespace

KV_Stream* StreamTable::Find(int number) const
{
    for (const Channel& channel : channels_)
        if (channel.number == number) return channel.stream.get();
    return nullptr;
}

// Does not look for a duplicate: OpenStream calls Find first, and a second entry would be hidden
// behind the first.
void StreamTable::Add(int number, std::unique_ptr<KV_Stream> stream)
{
    channels_.push_back({number, std::move(stream)});
}

void StreamTable::Close(int number)
{
    std::erase_if(channels_, [number](const Channel& channel) { return channel.number == number; });
}

KV_Stream* GetOpenStream(CodeUnit& code, int number)
{
    const StreamTable* table = TableOfNumber(code, number);
    KV_Stream* stream = table ? table->Find(number) : nullptr;
    return stream ? stream : Failure<KV_Stream*>(Error::FileNotOpen);
}

void OpenStream(CodeUnit& code, int number, const wchar_t* fileName, const OpenOptions& options)
{
    // All three checks come before the stream is constructed, so a refused call creates none.
    if (options.recordLength < 1) return RaiseError(Error::BadRecordLength);
    // Numbers outside 1 to 511 and private numbers without a running instance both end as
    // BadStreamNumber.
    StreamTable* table = number >= 1 && number <= kLastFileNumber ? TableOfNumber(code, number) : nullptr;
    if (!table) return RaiseError(Error::BadStreamNumber);
    if (table->Find(number)) return RaiseError(Error::StreamAlreadyOpen);

    auto stream = std::make_unique<KV_Stream>(fileName, options);
    // A stream that failed to open is destroyed here with its pointer, and the number stays free.
    if (stream->IsOk()) table->Add(number, std::move(stream));
}

void CloseStream(CodeUnit& code, int number)
{
    // A non-null answer proves that the table exists, so the second lookup can be dereferenced.
    if (GetOpenStream(code, number)) TableOfNumber(code, number)->Close(number);
}

void CloseInstanceStreams(CodeUnit& code)
{
    if (KV_Macroobject* instance = RunningInstance(code)) instance->Streams().CloseAll();
}

} // namespace kvb
