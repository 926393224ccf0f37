// The DDE conversations that the macros of one thread hold with other programs.
#pragma once

#include "base/platform.h"
#include "engine/core/error_numbers.h"

#include <ddeml.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvb {

class DdeClient;
class KV_Macro;

/// Conversations do not share DDEML instances. In a free channel both are zero.
struct DdeChannel {
    DWORD instance = 0;
    HCONV conversation = nullptr;
    /// The module that opened it.
    const KV_Macro* owner = nullptr;
};

/// An asynchronous transaction, known to its client from its start until it is destroyed, which abandons it.
class DdeTransaction : Pinned {
public:
    DdeTransaction(DdeClient& client, const DdeChannel& channel, DWORD id);
    ~DdeTransaction();

    /// Nothing while the server has not answered.
    std::optional<Error> Outcome() const { return outcome_; }
    const std::wstring& Reply() const { return reply_; }

    void Complete(HDDEDATA data, UINT format);

private:
    friend class DdeClient;

    DdeClient& client_;
    const DdeChannel& channel_;
    HCONV conversation_; ///< null once the channel has been closed
    DWORD id_;
    std::optional<Error> outcome_;
    std::wstring reply_;
};

class DdeClient : Pinned {
public:
    static constexpr int kChannels = 10;

    /// Answers the number of the new channel, or 0 after raising.
    int Connect(const std::wstring& application, const std::wstring& topic, const KV_Macro* owner);
    /// Raises and answers null for a number outside 1 to `kChannels`.
    DdeChannel* GetChannel(int number);
    /// Starts an execute, poke or request transaction; null after raising.
    std::unique_ptr<DdeTransaction> Start(const DdeChannel& channel, UINT type, std::wstring_view item,
                                          std::wstring_view text);
    void Close(DdeChannel& channel);
    void CloseChannelsOf(const KV_Macro* owner);

    DdeTransaction* FindTransaction(HCONV conversation, DWORD id) const;

private:
    friend class DdeTransaction;

    DdeChannel channels_[kChannels];
    std::vector<DdeTransaction*> transactions_;
};

} // namespace kvb
