// What a procedure knows about itself, and its source text.
#include "engine/declarations/procedures/user_block.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/compiler/text_node.h"
#include "engine/core/dump_writer.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/frames/user_body.h"

#include <algorithm>
#include <new>

namespace kvb {

namespace {

// Holds what is known of one procedure and writes it back as source text. The constructor copies a
// ProcHeader from the first reading; AttachBody and SetFrameSlots follow once the body is
// compiled, and until then lookups of locals and statements give null. Statement indexes tie the
// rest together: index 0 is the header, index i lies i lines below the header's last line, and the
// last index is the End. A procedure without a header passes through the same constructor with a
// made-up header, and replaces the line arithmetic by a table of lines.
ProcHeader HeaderOfNoname(const KV_Text* name, std::span<const int> lines)
{
    ProcHeader header;
    header.access = Access::Private;
    header.name = name;
    header.firstLine = header.headerLine = lines.empty() ? 1 : lines.front();
    // The index after the last statement stands for the End. With lines {4, 7} it is 2, and
    // GetLineOf(2) answers 8, the line after the last one.
    header.lastIndex = static_cast<int>(lines.size());
    return header;
}

} // namespace

// Without a name in the header the name is empty. The body and the result variable stay null until
// AttachBody, and nextAccessor_ starts as a ring of one.
KV_UserBlock::KV_UserBlock(Parsing& parsing, const ProcHeader& header)
    : KV_Block(header.access), macro_(parsing.Macro()), parameters_(parsing.Pool(), header.parameters),
      kind_(header.kind), form_(header.form), isDefaultMember_(header.isDefaultMember), resultType_(header.resultType),
      name_(header.name ? header.name->GetName() : WideText()), handlesSource_(header.handlesSource),
      handlesEvent_(header.handlesEvent), comment_(header.comment), firstLine_(header.firstLine),
      headerLine_(header.headerLine), lastIndex_(header.lastIndex)
{
}

Token KV_UserBlock::GetToken() const
{
    // ReadOnly and WriteOnly come before the word Property in the source, so WriteKeywords adds
    // that word itself for these two forms.
    if (form_ == ProcForm::NetReadOnly) return Token::ReadOnly;
    if (form_ == ProcForm::NetWriteOnly) return Token::WriteOnly;
    return IsProperty() ? Token::Property : GetAccessorToken();
}

Token KV_UserBlock::GetAccessorToken() const { return EndKeywordOf(kind_, form_); }

Token EndKeywordOf(ProcKind kind, ProcForm form)
{
    // A .NET accessor closes with its own keyword, and Let and Set both close with End Set; a
    // classic property closes with End Property whichever accessor it is.
    if (form != ProcForm::Classic) return kind == ProcKind::Get ? Token::Get : Token::Set;
    if (kind == ProcKind::Sub) return Token::Sub;
    return kind == ProcKind::Function ? Token::Function : Token::Property;
}

TypeMask KV_UserBlock::GetPropertyTypeMask() const
{
    if (kind_ == ProcKind::Get) return resultType_;
    // A setter takes the new value as its last parameter, so the type of that parameter is the
    // type of the property. A Sub, a Function or a setter without parameters gives an empty mask.
    return IsProperty() && !parameters_.IsEmpty() ? parameters_.Last()->GetTypeMask() : TypeMask();
}

// Inserts this accessor after `earlier`. It must still be a ring of one, since its own link is
// overwritten. Linking Let to a lone Get gives Get to Let and Let to Get; linking Set to Get then
// gives Get, Set, Let.
void KV_UserBlock::LinkAccessor(KV_UserBlock& earlier) { nextAccessor_ = std::exchange(earlier.nextAccessor_, this); }

KV_UserBlock* KV_UserBlock::FindVariant(ProcKind kind)
{
    KV_UserBlock* accessor = this;
    // The accessor itself is tested first, and the walk ends on coming back to it, which the
    // closed ring guarantees.
    do {
        if (accessor->kind_ == kind) return accessor;
        accessor = accessor->nextAccessor_;
    } while (accessor != this);
    return nullptr;
}

void KV_UserBlock::AttachBody(KV_Userbody& body, uint32_t frameSize)
{
    body_ = &body;
    frameSize_ = frameSize;
    // The result is the first local of a body that has one.
    resultVar_ = HasResult() && !body.Locals().IsEmpty() ? body.Locals().First() : nullptr;
}

// Only the span is kept, so the slots must live as long as this procedure uses them. A frame
// without slots counts as holding only numbers.
void KV_UserBlock::SetFrameSlots(std::span<const FrameSlot> slots)
{
    frameSlots_ = slots;
    frameHoldsOnlyNumbers_ = std::all_of(slots.begin(), slots.end(), [](const FrameSlot& slot) {
        const KV_Var& variable = *slot.variable;
        const bool numberByReference = variable.GetStorageKind() == StorageKind::ByRef &&
                                       variable.GetTypeMask().IsNumber() && !variable.GetTypeMask().IsArray() &&
                                       !variable.NeedsTeardown();
        return slot.numberType != VT_EMPTY || numberByReference;
    });
}

namespace {

/// The calls after which a procedure gets its second form. Its first call already pays: making the code costs less
/// than running the statements once more by their nodes.
constexpr uint8_t kCallsBeforeRegCode = 1;

} // namespace

const RegCode* KV_UserBlock::CountCallForRegCode(CodeUnit& code)
{
    // A call before the body is attached is not counted, so the second form can still be made
    // later.
    if (!body_) return nullptr;
    if (++regCalls_ < kCallsBeforeRegCode) return nullptr;
    // Settled before the attempt, so that PrepareRegCode stops counting whatever comes of it: a
    // null result is final too. The threshold has to stay below this value, or counting alone
    // would reach it.
    regCalls_ = kRegCodeSettled;
    // The second form is only faster: without the memory for it, the procedure keeps to its nodes.
    try {
        regCode_ = MakeRegCode(code, *this);
    } catch (const std::bad_alloc&) {
        regCode_.reset();
    }
    return regCode_.get();
}

KV_Var* KV_UserBlock::FindLocal(std::wstring_view name) const
{
    // A parameter hides a local of the same name, and is found even before there is a body.
    KV_Var* parameter = parameters_.FindByName(name);
    return parameter || !body_ ? parameter : body_->FindLocal(name);
}

int KV_UserBlock::GetIndexOfLine(int line) const
{
    if (line == firstLine_) return 0;
    return line >= headerLine_ && line <= headerLine_ + lastIndex_ ? line - headerLine_ : -1;
}

KV_Stmt* KV_UserBlock::GetStatement(int index) const
{
    // The -1 of GetIndexOfLine may come in here and gives null, so GetStatementAtLine needs no
    // test of its own.
    return body_ && index >= 0 && index < body_->Statements().Count() ? body_->Statements()[index] : nullptr;
}

KV_Stmt* KV_UserBlock::GetStatementAtLine(int line) const { return GetStatement(GetIndexOfLine(line)); }

OwnedWString KV_UserBlock::GetFullName(bool handlesOptional) const
{
    // A Handles clause outranks the procedure's own name: one for Button1.Click gives
    // Button1_Click.
    if (handlesEvent_ && handlesSource_) return Concat(handlesSource_->GetName(), L"_", handlesEvent_->GetName());
    if (handlesEvent_) return OwnedWString(handlesEvent_->GetName());
    return macro_.Language() == Dialect::Net && !handlesOptional ? OwnedWString() : OwnedWString(name_);
}

bool KV_UserBlock::Execute(CodeUnit& code)
{
    code.BeginRun(true);
    EnterUserBlock(code, *this, code.CurrentMacroobject());
    return false;
}

void KV_UserBlock::WriteKeywords(TextBuffer& out) const
{
    WriteAccess(out);
    out.Append(GetTokenText(GetToken())).AppendChar(L' ');
    if (form_ == ProcForm::NetReadOnly || form_ == ProcForm::NetWriteOnly) out.Append(L"Property ");
    if (form_ != ProcForm::Classic || !IsProperty()) return;
    out.Append(kind_ == ProcKind::Get ? L"Get " : kind_ == ProcKind::Let ? L"Let " : L"Set ");
}

/// Unlike an argument list, a header names the value of a setter.
void KV_UserBlock::WriteParameters(TextBuffer& out) const
{
    if (!IsPropertySetter() || parameters_.IsEmpty()) return WriteArgDecls(out);
    if (form_ == ProcForm::Classic) {
        for (int i = 0; i < GetArgCount(); ++i) WriteArgDecl(out.Append(i ? L", " : L"("), i);
    } else {
        WriteArgDecls(out);
        // The value comes after the listed arguments and gets a Set clause of its own, as in `(i)
        // : Set(v)`; a classic header has it in the one list, as in `(i, v)`.
        WriteArgDecl(out.Append(L" : Set("), GetListedArgCount());
    }
    out.AppendChar(L')');
}

void KV_UserBlock::WriteHeader(TextBuffer& out) const
{
    WriteKeywords(out);
    WriteParameters(out.Append(name_));
    if (HasResult()) {
        resultType_.AppendTypeName(out.Append(L" As "));
        resultType_.WriteArraySuffix(out);
    }
    if (handlesEvent_) {
        out.Append(L" Handles ").Append(handlesSource_ ? handlesSource_->GetName() : WideText());
        out.AppendChar(L'.').Append(handlesEvent_->GetName());
    }
    if (form_ != ProcForm::Classic && HasResult()) out.Append(L" : Get");
    // The comment goes last because it runs to the end of the line and would swallow whatever
    // followed.
    if (comment_) out.AppendChar(L' ').Append(comment_->GetName());
}

void KV_UserBlock::WriteEnd(TextBuffer& out) const
{
    out.Append(L"End ").Append(GetTokenText(GetAccessorToken()));
    if (form_ != ProcForm::Classic) out.Append(L" : End Property");
}

void KV_UserBlock::WriteSource(TextBuffer& out) const { WriteNodeIfAny(body_, out); }

void KV_UserBlock::WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const
{
    WriteHeader(out.Append(prefix));
    out.Append(suffix);
}

void KV_UserBlock::WriteLocation(TextBuffer& out, int index, bool withCaption) const
{
    constexpr int kLineColumns = 3;
    const OwnedWString module = macro_.GetQualifiedName();
    out.AppendChar(L'[').Append(module).AppendChar(L'|');
    if (withCaption) out.Append(macro_.Code().Host().GetMacroCaption(module)).AppendChar(L'|');
    if (macro_.HasInstanceKind()) out.Append(macro_.ObjectName()).AppendChar(L'.');
    out.Append(name_).AppendChar(L'#').AppendNumber(GetLineOf(index), 10, kLineColumns);
    WriteNodeIfAny(GetStatement(index), out.Append(L"] "));
}

void KV_UserBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    WriteHeader(writer.Field(L"[User]"));
    KV_Block::DumpArguments(writer, code, count, first);
}

KV_NonameSubUserBlock::KV_NonameSubUserBlock(Parsing& parsing, const KV_Text* name, std::span<const int> lines)
    : KV_UserBlock(parsing, HeaderOfNoname(name, lines)), lines_(parsing.Pool().CopyArray(lines))
{
}

int KV_NonameSubUserBlock::GetLineOf(int index) const
{
    if (index >= 0 && index < LastIndex()) return lines_[index];
    // Also the answer for a negative index.
    return lines_.empty() ? 1 : lines_.back() + 1;
}

int KV_NonameSubUserBlock::GetIndexOfLine(int line) const
{
    // The lines may have gaps, so they are searched rather than calculated. Of several statements
    // on one line the first is found, and the line that GetLineOf gives for the End is not found
    // by itself.
    for (int index = 0; index < LastIndex(); ++index)
        if (lines_[index] == line) return index;
    return -1;
}

} // namespace kvb
