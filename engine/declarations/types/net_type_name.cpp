// The names of .NET types: dotted words and generic arguments, resolved by the bridge.
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/declarations/types/object_types.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/extensions/extension_scope.h"

#include <korvane/interfaces.h>

namespace kvb {

namespace {

class NetTypeNameParser {
public:
    NetTypeNameParser(KV_Parse& parser, KV_Macrosite* scope, OwnedWString* member)
        : parser_(parser), scope_(scope), member_(member),
          context_(parser.GetProject() ? ScopeOf(*parser.GetProject(), scope).NetContext() : nullptr)
    {
    }

    // net-type-name: word {"." word | "(" "Of" type {"," type} ")"}
    TypeMask Parse()
    {
        if (!context_) return {};
        if (!IsWordToken(parser_.CurrentToken())) return Failure<TypeMask>(BadName());
        name_ = parser_.TokenText();
        if (const KV_ImportsBlock* alias = AsImportsBlock(parser_.LookupIdentifier())) {
            name_ = alias->Target();
            if (const TypeMask type = TryAliasOfMember(); !type.IsNone()) return type;
        }
        // The last word or parenthesis of the name stays the current token, so that what follows it can be seen.
        while (parser_.IsQualifierAhead()) {
            parser_.NextToken();
            if (parser_.IsToken(Token::Dot)) {
                if (const TypeMask type = member_ ? TryResolve(name_) : TypeMask(); !type.IsNone())
                    return TakeMember(type);
                name_ += Concat(L".", parser_.TokenText());
            } else if (!ParseTypeArguments()) {
                return {};
            }
        }
        parser_.NextToken();
        if (member_) SplitOffMember();
        return Resolve(name_);
    }

    TypeMask Resolve(std::wstring_view name)
    {
        if (!context_) return {};
        const ResolvedNetType resolved = ResolveNetTypeName(context_, name);
        if (resolved.code == ResolvedNetType::kAmbiguous) return Failure<TypeMask>(Error::AmbiguousTypeName);
        return resolved.code == ResolvedNetType::kUnknown ? Failure<TypeMask>(BadName()) : Register(resolved);
    }

private:
    Error BadName() const { return member_ ? Error::ExpectingVarName : Error::InvalidTypeIdentifier; }

    TypeMask TryResolve(std::wstring_view name)
    {
        const ResolvedNetType resolved = ResolveNetTypeName(context_, name);
        const bool found = resolved.code != ResolvedNetType::kAmbiguous && resolved.code != ResolvedNetType::kUnknown;
        return found ? Register(resolved) : TypeMask();
    }

    TypeMask Register(const ResolvedNetType& resolved)
    {
        const TypeMask mask(static_cast<uint32_t>(resolved.code));
        if (mask.IsNet() && mask != KV_BOX && resolved.type)
            parser_.HoldType(*KV_NetObjectType::Of(*resolved.type, mask));
        return mask;
    }

    /// An alias may stand for a type and one of its members.
    TypeMask TryAliasOfMember()
    {
        const size_t dot = name_.rfind(L'.');
        if (!member_ || dot == name_.npos) return {};
        const TypeMask type = TryResolve(name_.substr(0, dot));
        if (type.IsNone()) return {};
        *member_ = name_.substr(dot + 1);
        parser_.NextToken();
        return type;
    }

    TypeMask TakeMember(TypeMask type)
    {
        if (!IsWordToken(parser_.CurrentToken())) return Failure<TypeMask>(Error::InvalidElementName);
        *member_ = parser_.TokenText();
        parser_.NextToken();
        return type;
    }

    /// Dots within the brackets of type arguments do not count.
    void SplitOffMember()
    {
        const size_t dot = name_.find_last_of(L".]");
        if (dot == name_.npos || name_[dot] != L'.') return;
        *member_ = name_.substr(dot + 1);
        name_.resize(dot);
    }

    /// Appends the arguments as .NET writes them: Name`2[[First],[Second]]
    bool ParseTypeArguments()
    {
        const NestingGuard guard(parser_);
        if (!guard || !parser_.Expect(Token::ParenOpen) || !parser_.Expect(Token::Of)) return false;
        TextBuffer arguments;
        int count = 0;
        do {
            const TypeMask argument = ParseAsTypeWithArrayIn(parser_, scope_);
            if (argument.IsNone()) return Failure(Error::InvalidTypeIdentifier);
            arguments.Append(count++ ? L",[" : L"[").Append(GetNetTypeName(argument).View()).AppendChar(L']');
        } while (parser_.IsToken(Token::Comma));
        if (!parser_.At(Token::ParenClose)) return parser_.Expect(Token::ParenClose);
        name_ += Concat(L"`", std::to_wstring(count), L"[", arguments.View(), L"]");
        return true;
    }

    KV_Parse& parser_;
    KV_Macrosite* scope_;
    OwnedWString* member_;
    _NetContext* context_;
    OwnedWString name_;
};

} // namespace

TypeMask ParseNetTypeName(KV_Parse& parser, KV_Macrosite* scope, OwnedWString* member)
{
    return NetTypeNameParser(parser, scope, member).Parse();
}

TypeMask ResolveNetTypeOfMask(KV_Parse& parser, KV_Macrosite* scope, TypeMask builtin)
{
    return NetTypeNameParser(parser, scope, nullptr).Resolve(TypeMaskName(builtin));
}

} // namespace kvb
