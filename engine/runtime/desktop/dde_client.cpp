// The DDE conversations that the macros of one thread hold with other programs.
#include "engine/runtime/desktop/dde_client.h"

#include "base/boundary.h"
#include "base/scope.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"

#include <korvane/api.h>

#include <algorithm>

// Connects macros to DDE servers and runs asynchronous transactions over those connections.
// DdeClient keeps a fixed table of channels and a list of plain pointers to live transactions,
// while whoever called Start owns the transaction objects. A transaction enters the list in its
// constructor and leaves it in its destructor. DDEML reports an answer to this callback on the
// thread that set up the instance, which finds the transaction by conversation and id and passes
// it the data; Outcome then stops being empty. Closing a channel detaches its transactions, so
// they may outlive it.
KVB_API(HDDEDATA)
KV_DdeCallBack(UINT type, UINT format, HCONV conversation, HSZ, HSZ, HDDEDATA data, ULONG_PTR transactionId, ULONG_PTR)
{
    if (type == XTYP_ADVDATA) return reinterpret_cast<HDDEDATA>(DDE_FACK);
    if (type != XTYP_XACT_COMPLETE && type != XTYP_ERROR) return nullptr;
    kvb::Boundary([&] {
        if (kvb::DdeTransaction* transaction = kvb::GetThreadInfo().dde.FindTransaction(conversation, transactionId))
            transaction->Complete(type == XTYP_ERROR ? nullptr : data, format);
    });
    return nullptr;
}

namespace kvb {
namespace {

/// The owner of a DDEML string handle.
class DdeString : Pinned {
public:
    DdeString(DWORD instance, std::wstring_view text)
        : instance_(instance), handle_(DdeCreateStringHandleA(instance, ToAnsiString(text).c_str(), CP_WINANSI))
    {
    }
    ~DdeString()
    {
        if (handle_) DdeFreeStringHandle(instance_, handle_);
    }

    HSZ Get() const { return handle_; }

private:
    DWORD instance_;
    HSZ handle_;
};

void RaiseDdeFailure(DWORD instance)
{
    // Asking for the last error also resets it, so it is read once, and before the instance is
    // uninitialised.
    RaiseError(DdeGetLastError(instance) == DMLERR_SERVER_DIED ? Error::DdeServerDied : Error::DdeFailed);
}

/// The data ends in a terminator, unless it is empty.
std::wstring TextOfDdeData(HDDEDATA data, UINT format)
{
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    if (!bytes) return {};
    ScopeExit release([&] { DdeUnaccessData(data); });
    // The size counts the terminator, so 12 bytes of wide text give 6 - 1 = 5 characters. Raising
    // the count to at least 1 first keeps empty data from wrapping below zero.
    if (format == CF_UNICODETEXT)
        return {reinterpret_cast<const wchar_t*>(bytes), std::max<size_t>(size / sizeof(wchar_t), 1) - 1};
    return FromAnsi({reinterpret_cast<const char*>(bytes), std::max<size_t>(size, 1) - 1});
}

} // namespace

DdeTransaction::DdeTransaction(DdeClient& client, const DdeChannel& channel, DWORD id)
    : client_(client), channel_(channel), conversation_(channel.conversation), id_(id)
{
    client_.transactions_.push_back(this);
}

DdeTransaction::~DdeTransaction()
{
    // Leaving the list first means that the count below sees only the other transactions.
    std::erase(client_.transactions_, this);
    // A closed channel has already been disconnected and its instance reset to zero, so there is
    // nothing left to abandon.
    if (!conversation_) return;
    // Wine keeps even a completed transaction in the way of the next, and only lets go of all at once.
    constexpr DWORD kAllTransactions = 0;
    const bool isLast = std::ranges::count(client_.transactions_, conversation_, &DdeTransaction::conversation_) == 0;
    DdeAbandonTransaction(channel_.instance, conversation_, isLast ? kAllTransactions : id_);
}

void DdeTransaction::Complete(HDDEDATA data, UINT format)
{
    // A server may follow its data with an acknowledgement, which would read as a refusal.
    if (outcome_) return;
    // DDEML passes TRUE in place of a handle when a transaction that returns no data succeeds. It
    // must not be opened as data.
    const bool isMereAcknowledgement = data == reinterpret_cast<HDDEDATA>(TRUE);
    // Set before the data is read, so a refusal, or an exception while copying the text, still
    // ends the transaction instead of leaving it unanswered.
    outcome_ = Error::DdeFailed;
    if (!data) return;
    if (!isMereAcknowledgement) reply_ = TextOfDdeData(data, format);
    outcome_ = Error::None;
}

int DdeClient::Connect(const std::wstring& application, const std::wstring& topic, const KV_Macro* owner)
{
    // Connecting pumps messages, so the channel counts as taken from the moment it has an instance.
    DdeChannel* channel = std::ranges::find(channels_, 0, &DdeChannel::instance);
    if (channel == std::end(channels_)) return Failure<int>(Error::DdeTooManyConversations);
    // Covers each early return and exceptions too. Close skips whatever is still zero, so a
    // half-opened channel is fine.
    ScopeExit giveUp([&] { Close(*channel); });

    if (DdeInitializeA(&channel->instance, KV_DdeCallBack, APPCMD_CLIENTONLY | MF_CALLBACKS, 0) != DMLERR_NO_ERROR)
        return Failure<int>(Error::DdeNotAvailable);
    const DWORD instance = channel->instance;
    // Both string handles are temporaries freed at the end of this statement, while their instance
    // still exists.
    channel->conversation =
        DdeConnect(instance, DdeString(instance, application).Get(), DdeString(instance, topic).Get(), nullptr);
    if (!channel->conversation) {
        RaiseDdeFailure(instance);
        return 0;
    }
    channel->owner = owner;
    giveUp.Dismiss();
    // Numbers start at 1, so the first channel gives 0 + 1 = 1 and 0 is left to mean failure.
    return channel - channels_ + 1;
}

std::unique_ptr<DdeTransaction> DdeClient::Start(const DdeChannel& channel, UINT type, std::wstring_view item,
                                                 std::wstring_view text)
{
    if (!channel.conversation) return Failure<std::unique_ptr<DdeTransaction>>(Error::DdeFailed);

    // An execute has no item; its command travels as the data.
    std::optional<DdeString> itemName;
    if (type != XTYP_EXECUTE) itemName.emplace(channel.instance, item);
    std::string data = ToAnsiString(text);
    const bool sendsData = type != XTYP_REQUEST;

    DWORD id = 0;
    // The terminator is sent as well: six characters make seven bytes. With TIMEOUT_ASYNC the call
    // returns at once, and the answer comes later through this thread's messages, after the
    // transaction below has been registered.
    if (!DdeClientTransaction(sendsData ? reinterpret_cast<BYTE*>(data.data()) : nullptr,
                              sendsData ? data.size() + 1 : 0, channel.conversation,
                              itemName ? itemName->Get() : nullptr, CF_TEXT, type, TIMEOUT_ASYNC, &id)) {
        RaiseDdeFailure(channel.instance);
        return nullptr;
    }
    return std::make_unique<DdeTransaction>(*this, channel, id);
}

DdeChannel* DdeClient::GetChannel(int number)
{
    return number >= 1 && number <= kChannels ? &channels_[number - 1] : Failure<DdeChannel*>(Error::DdeInvalidChannel);
}

void DdeClient::Close(DdeChannel& channel)
{
    // Once their conversation is null, these transactions match no callback and their destructors
    // leave DDEML alone.
    for (DdeTransaction* transaction : transactions_)
        if (&transaction->channel_ == &channel) transaction->conversation_ = nullptr;
    // The entry is emptied before DDEML is called, so closing it again meanwhile does nothing. The
    // conversation has to go before the instance it belongs to.
    const DdeChannel closing = std::exchange(channel, {});
    if (closing.conversation) DdeDisconnect(closing.conversation);
    if (closing.instance) DdeUninitialize(closing.instance);
}

void DdeClient::CloseChannelsOf(const KV_Macro* owner)
{
    for (DdeChannel& channel : channels_)
        if (channel.conversation && channel.owner == owner) Close(channel);
}

DdeTransaction* DdeClient::FindTransaction(HCONV conversation, DWORD id) const
{
    for (DdeTransaction* transaction : transactions_)
        if (transaction->conversation_ == conversation && transaction->id_ == id) return transaction;
    return nullptr;
}

} // namespace kvb
