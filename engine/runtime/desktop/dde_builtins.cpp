// The DDE built-ins.
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/values/value.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/calls/running_code.h"
#include "engine/runtime/desktop/dde_client.h"

namespace kvb {
namespace {

class DdeWait final : public PendingCall {
public:
    explicit DdeWait(std::unique_ptr<DdeTransaction> transaction) : transaction_(std::move(transaction)) {}

    bool Poll(KV_Value* result) override
    {
        const std::optional<Error> outcome = transaction_->Outcome();
        if (!outcome) return false;
        if (outcome != Error::None)
            RaiseError(*outcome);
        else if (result)
            result->SetText(transaction_->Reply());
        return true;
    }

    void TimeOut() override { RaiseError(Error::DdeTimeout); }

private:
    std::unique_ptr<DdeTransaction> transaction_;
};

void Transact(BuiltinCall& call, UINT type, std::wstring_view item, std::wstring_view text, size_t secondsPosition)
{
    DdeClient& client = GetThreadInfo().dde;
    const DdeChannel* channel = client.GetChannel(call.Int16(0));
    if (!channel) return;
    if (auto transaction = client.Start(*channel, type, item, text))
        call.WaitFor(std::make_unique<DdeWait>(std::move(transaction)), secondsPosition);
}

void DDEExecute(BuiltinCall& call) { Transact(call, XTYP_EXECUTE, {}, call.Text(1), 2); }
void DDEPoke(BuiltinCall& call) { Transact(call, XTYP_POKE, call.Text(1), call.Text(2), 3); }
void DDERequest(BuiltinCall& call) { Transact(call, XTYP_REQUEST, call.Text(1), {}, 2); }

void DDEInitiate(BuiltinCall& call)
{
    call.result->SetInt16(GetThreadInfo().dde.Connect(call.Text(0), call.Text(1), RunningMacro(call.code)));
}

void DDETerminate(BuiltinCall& call)
{
    DdeClient& client = GetThreadInfo().dde;
    DdeChannel* channel = client.GetChannel(call.Int16(0));
    if (channel && channel->conversation) client.Close(*channel);
}

void DDETerminateAll(BuiltinCall& call) { GetThreadInfo().dde.CloseChannelsOf(RunningMacro(call.code)); }

} // namespace

BuiltinFamily DdeBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::DDEExecute, "%$[#", kNoResult, DDEExecute),
        Builtin(Token::DDEInitiate, "$$", KV_INT16, DDEInitiate),
        Builtin(Token::DDEPoke, "%$$[#", kNoResult, DDEPoke),
        Builtin(Token::DDERequest, "%$[#", KV_STR, DDERequest),
        Builtin(Token::DDETerminate, "%", kNoResult, DDETerminate),
        Builtin(Token::DDETerminateAll, kNoArgumentList, kNoResult, DDETerminateAll),
    };
    return kFamily;
}

} // namespace kvb
