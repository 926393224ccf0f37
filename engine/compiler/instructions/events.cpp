// RaiseEvent, AddHandler and RemoveHandler.
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/module/block.h"
#include "engine/interop/host_objects/event_sink.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/net/net_calls.h"

#include <korvane/interfaces.h>

namespace kvb {
namespace {

class KV_RaiseEventInstr final : public KV_Instr {
public:
    KV_RaiseEventInstr(const KV_Block& event, DISPID id, ExprChildren arguments)
        : event_(event), id_(id), arguments_(arguments)
    {
    }

    DISPID Id() const { return id_; }
    const ExprChildren& Arguments() const { return arguments_; }
    bool HasAllArguments() const { return arguments_.Count() == event_.GetArgCount(); }

    bool Execute(CodeUnit& code) override;
    Token GetToken() const override { return Token::RaiseEvent; }

    void WriteOperands(TextBuffer& out) const override
    {
        arguments_.WriteChildren(out.Append(event_.GetName()).AppendChar(L'('), L", ");
        out.AppendChar(L')');
    }

private:
    const KV_Block& event_;
    DISPID id_;
    ExprChildren arguments_;
};

/// Tells the listeners one after the other. The arguments stay on the value stack for all of them, so that each sees
/// what those before it have stored in a ByRef argument.
class KV_RaiseEventHelp final : public KV_Help {
public:
    KV_RaiseEventHelp(CodeUnit& code, const KV_RaiseEventInstr& instruction)
        : code_(code), instruction_(instruction), source_(*FrameOf(code).Instance()), stackBase_(code.Values().Count())
    {
    }

    ~KV_RaiseEventHelp() override
    {
        sink_.Reset();
        comArguments_.clear();
        code_.PopValuesTo(stackBase_);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!ChildListRun(instruction_.Arguments(), code, entry)) return false;

        sink_.Reset();
        while (!sink_ && nextSink_ < source_.GetEventSinkCount()) sink_ = source_.GetEventSink(nextSink_++);
        return (!sink_ || !CallSink(code)) && Finish(code, entry);
    }

    void WriteSource(TextBuffer& out) const override { instruction_.WriteSource(out.Append(L"exec: ")); }

private:
    /// False when no further listener is to be told.
    bool CallSink(CodeUnit& code)
    {
        if (!instruction_.HasAllArguments()) return true;

        KV_Macroobject* listener = nullptr;
        if (KV_UserBlock* handler = SinkHandlerFromDispatch(code, sink_.Get(), instruction_.Id(), listener)) {
            EnterUserBlock(code, *handler, listener, FrameMode::KeepArguments).SetCallerLink(this);
            return true;
        }

        for (int depth = comArguments_.size(); depth < instruction_.Arguments().Count(); ++depth) {
            comArguments_.push_back(ValueToVariant(code.Values().FromTop(depth)));
        }
        const std::span<VARIANT> arguments(static_cast<VARIANT*>(comArguments_.data()), comArguments_.size());
        return !code.StopRequested() && InvokeEventTarget(code, sink_.Get(), instruction_.Id(), arguments);
    }

    CodeUnit& code_;
    const KV_RaiseEventInstr& instruction_;
    const KV_Macroobject& source_;
    size_t stackBase_;
    int nextSink_ = 0;
    ComPtr<IDispatch> sink_;
    std::vector<Variant> comArguments_; ///< Last argument first; made when the first foreign listener needs them.
};

bool KV_RaiseEventInstr::Execute(CodeUnit& code)
{
    return ExecuteNewFrame(MakeFrame<KV_RaiseEventHelp>(code, code, *this), code);
}

/// AddHandler or RemoveHandler.
class KV_HandlerInstr final : public KV_Instr {
public:
    KV_HandlerInstr(Token keyword, KV_Expr& source, const KV_Text& event, KV_Expr& handler)
        : keyword_(keyword), source_(source), event_(event), handler_(handler)
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunAt(0, source_, code, entry) || !RunAt(1, handler_, code, entry)) return false;

        const bool isBoxed = code.TopValue().IsBoxed();
        const ComPtr<_Box> delegate = isBoxed ? code.PopAsBox() : nullptr;
        const ComPtr<IDispatch> macroDelegate = isBoxed ? nullptr : code.PopAsDispatch();
        const ComPtr<_Box> source = code.PopAsBox();
        if (!code.StopRequested()) {
            NetAddRemoveHandler(code, source.Get(), event_.GetName(), delegate.Get(), macroDelegate.Get(),
                                keyword_ == Token::AddHandler);
        }
        return Finish(code, entry);
    }

    Token GetToken() const override { return keyword_; }

    void WriteOperands(TextBuffer& out) const override
    {
        source_.WriteSource(out);
        handler_.WriteSource(out.AppendChar(L'.').Append(event_.GetName()).Append(L", "));
    }

private:
    Token keyword_;
    KV_Expr& source_;
    const KV_Text& event_;
    KV_Expr& handler_;
};

// handler = ("AddHandler" | "RemoveHandler") expression "." event "," expression
KV_Instr* ParseHandlerInstr(KV_Parse& parser, Token keyword)
{
    KV_Expr& source = *ParseExpr(parser, {.stopBeforeLastName = true});
    if (!parser.AtName()) return Failure<KV_Instr*>(Error::EventNotFound);
    const KV_Text& event = *parser.TakeTokenText();
    parser.Expect(Token::Comma);
    return MakeNode<KV_HandlerInstr>(parser, keyword, source, event, *ParseRequiredExpr(parser));
}

} // namespace

// raise = "RaiseEvent" event [arguments]
KV_Instr* ParseRaiseEventInstr(KV_Parse& parser)
{
    const NamedObjectList<KV_Block>& events = parser.GetParsing()->events;
    const int number = events.IndexOfName(parser.TokenText());
    if (number < 0) return Failure<KV_Instr*>(Error::EventNotFound);
    parser.NextToken();

    ExprList arguments;
    events[number]->BindCall(parser, arguments, AssignKind::Call);
    return MakeNode<KV_RaiseEventInstr>(parser, *events[number], number + 1,
                                        ChildListCreate<KV_Expr>(parser, arguments));
}

KV_Instr* ParseAddHandlerInstr(KV_Parse& parser) { return ParseHandlerInstr(parser, Token::AddHandler); }

KV_Instr* ParseRemoveHandlerInstr(KV_Parse& parser) { return ParseHandlerInstr(parser, Token::RemoveHandler); }

} // namespace kvb
