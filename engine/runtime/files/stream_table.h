// File channels by number. Numbers up to 255 belong to the running module instance, the rest to the code unit.
#pragma once

#include "engine/runtime/files/stream.h"

#include <memory>
#include <vector>

namespace kvb {

class CodeUnit;

constexpr int kFirstSharedFileNumber = 256;
constexpr int kLastFileNumber = 511;

/// The open channels of a module instance, or the shared ones of a code unit. They close with the table.
class StreamTable {
public:
    KV_Stream* Find(int number) const;
    void Add(int number, std::unique_ptr<KV_Stream> stream);
    void Close(int number);
    void CloseAll() { channels_.clear(); }

private:
    struct Channel {
        int number;
        std::unique_ptr<KV_Stream> stream;
    };
    std::vector<Channel> channels_;
};

/// The channel that the running code knows by `number`; raises and answers null when there is none.
KV_Stream* GetOpenStream(CodeUnit& code, int number);

/// These raise what the Open and Close statements raise.
void OpenStream(CodeUnit& code, int number, const wchar_t* fileName, const OpenOptions& options);
void CloseStream(CodeUnit& code, int number);
/// Closes the channels of the running module instance.
void CloseInstanceStreams(CodeUnit& code);

} // namespace kvb
