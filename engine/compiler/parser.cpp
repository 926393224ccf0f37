// The parser's handling of errors, and the scopes that change it for a while.
#include "engine/compiler/parser.h"

#include "base/native_stack.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"

#include <algorithm>
#include <utility>

namespace kvb {
namespace {

/// One level of the source may open several guards.
constexpr int kMaxNesting = 768;
/// What must be left of the host's stack for the work at the innermost level, and for reporting an error.
constexpr size_t kStackReserve = 96 * 1024;

} // namespace

KV_Text* KV_Text::Create(NodePool& pool, std::wstring_view text)
{
    return text.empty() ? nullptr : pool.Make<KV_Text>(pool.CopyText(text));
}

KV_Parse::KV_Parse(CodeUnit& code, Dialect dialect) : KV_ParseBase(code, dialect) {}

KV_Parse::~KV_Parse()
{
    ownPool_.reset();
    ReleaseHeldTypes();
}

NodePool& KV_Parse::Pool()
{
    if (GetParsing()) return GetParsing()->Pool();
    if (NodePool* current = Code().CurrentPool()) return *current;
    if (!ownPool_) ownPool_ = std::make_unique<NodePool>();
    return *ownPool_;
}

void KV_Parse::HoldType(KV_Type& type)
{
    if (std::ranges::find(heldTypes_, &type) != heldTypes_.end()) return;
    heldTypes_.push_back(&type);
    type.AddRef();
}

void KV_Parse::ReleaseHeldTypes()
{
    for (KV_Type* type : std::exchange(heldTypes_, {})) type->Release();
}

void KV_Parse::ReportSyntaxError(Error number, std::wstring_view text)
{
    if (IsLineBad() || ErrorLimitReached()) return;

    ++errorCount_;
    SetLineBad(true);
    const KV_Project* project = GetProject();
    const OwnedWString module = GetParsing() ? GetParsing()->Macro().GetQualifiedName()
                                : project    ? project->GetNamePrefix()
                                             : OwnedWString();
    Code().RecordSyntaxError(number, text, module, GetLineText(), LineNumber(), GetTokenColumn());
}

void KV_Parse::ResetErrors()
{
    errorCount_ = 0;
    SetLineBad(false);
}

KV_Text* KV_Parse::TakeTokenText()
{
    KV_Text* text = KV_Text::Create(Pool(), TokenText());
    NextToken();
    return text;
}

KV_Text* KV_Parse::RestOfLineText() { return KV_Text::Create(Pool(), RestOfLine()); }

KV_Text* KV_Parse::ParseTrailingComment()
{
    if (!At(Token::Comment)) return nullptr;
    KV_Text* comment = RestOfLineText();
    SkipToEndOfLine();
    return comment;
}

void KV_Parse::Dump(DumpWriter& writer) const
{
    // The parser in use is the one dumped, and the unit holds the trials open on it.
    const QuietTrials& quiet = Code().Quiet();
    writer.Field(L"ignoreerrorcount_", quiet.OpenCount());
    writer.Field(L"errorignored_", quiet.WasNoted());
    writer.Field(L"macroerrorlimit_", errorLimit_);
    writer.Field(L"macroerrorcount_", errorCount_);
    // Part of the format, although nothing sets them.
    writer.Field(L"errortrap_", 0);
    writer.Field(L"errorskip_", 0);
    writer.Field(L"nextdlgitemid_", nextDialogItemId_);
    writer.Field(L"macrohelpdesc_", body_.helpDescription);
    writer.Field(L"macrohelpcontext_", body_.helpContext);
    DumpWriter section(writer, L"ParseBase");
    KV_ParseBase::Dump(section);
}

NestingGuard::NestingGuard(KV_Parse& parser)
    : parser_(parser), allowed_(++parser.nesting_ <= kMaxNesting && NativeStackLeft() > kStackReserve)
{
    if (allowed_) return;
    RaiseError(Error::ModuleTooLarge);
    parser.SkipToEndOfLine();
}

TextParseScope::TextParseScope(CodeUnit& code, std::wstring_view text, bool keepDialect)
    : code_(code), savedDialect_(code.GetDialect()), savedParser_(&code.Parser()),
      savedQuiet_(std::exchange(code.Quiet(), {})), savedPool_(code.CurrentPool()), parser_(code, savedDialect_)
{
    code.SetParser(&parser_);
    ScopeExit restore([this] { Restore(); });
    if (!keepDialect) code.SetLanguage(code.GetFeatures().defaultlanguage_);
    parser_.SetText(nullptr, text, keepDialect);
    restore.Dismiss();
}

TextParseScope::~TextParseScope() { Restore(); }

void TextParseScope::Restore()
{
    code_.SetLanguage(savedDialect_);
    code_.SetParser(savedParser_);
    code_.Quiet() = savedQuiet_;
    code_.SetCurrentPool(savedPool_);
}

} // namespace kvb
