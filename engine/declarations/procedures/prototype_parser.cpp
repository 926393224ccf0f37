// The grammar of the prototype texts that hosts give.
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/declarations/procedures/prototype.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/extensions/def_lib.h"

namespace kvb {

namespace {

constexpr size_t kMaxPrototypeParameters = 30;

/// A host's mistakes are told to the trace, and are no errors of any macro.
class PrototypeParser {
public:
    // The request is held by reference and must outlive the parser. The quiet trial is a member,
    // so it covers the whole parse and ends with this object.
    PrototypeParser(KV_Parse& parser, const PrototypeRequest& request)
        : parser_(parser), request_(request), quiet_(parser.Code())
    {
        shape_.memberId = request.memberId;
        shape_.userGroup = request.userGroup;
    }

    // prototype: ["!"] [access] ("Sub" | "Function") name ["(" parameters ")"] ["As" type] [comment]
    std::unique_ptr<KV_Prototype> Parse()
    {
        if (!ParseName()) return nullptr;
        // A clone takes its shape from the site's prototype, so only the name is needed and the
        // rest of the text is not read.
        if (request_.site && request_.matchExisting) return CloneExisting();
        if (isFunction_) shape_.result.type = ParseTypeCharacter(parser_);
        if (!ParseParameters() || (isFunction_ && !ParseResult()) || !ParseEnd()) return nullptr;
        // The shape is moved out and becomes shared and constant. The name must therefore come
        // from the new object and no longer from shape_.
        const auto shape = std::make_shared<const KV_Entrypoint>(std::move(shape_));
        return std::make_unique<KV_ActualPrototype>(request_.project, request_.site, shape, shape->name);
    }

private:
    // Always false, so that a failing step can return it directly. It has to be called while the
    // parser is still at the offending place, because the marked line is written before the
    // reason.
    bool Refuse(const wchar_t* reason) const
    {
        TraceScope& trace = CurrentTrace(parser_.Code());
        trace.Event(TraceVerb::None, parser_.GetLineTextMarked());
        trace.Event(TraceVerb::None, reason);
        return false;
    }

    bool ParseName()
    {
        strictNames_ = parser_.IsToken(Token::Bang);
        // The access word may be missing, but only the fitting one is taken. With a site, "Public
        // Sub" leaves Public standing and is refused for lack of Sub or Function.
        parser_.IsToken(request_.site ? Token::Private : Token::Public);
        isFunction_ = parser_.IsToken(Token::Function);
        if (!isFunction_ && !parser_.IsToken(Token::Sub)) return Refuse(L"Expecting Sub or Function");
        if (request_.anyWordAsName ? !IsWordToken(parser_.CurrentToken()) : !parser_.AtName())
            return Refuse(L"Expecting a valid id");
        shape_.name = parser_.TokenText();
        // Only a prototype of the project is checked against existing names; one with a site skips
        // this.
        if (!request_.site && IsTaken(request_.project.ResolveName(shape_.name, parser_.CurrentToken())))
            return Refuse(L"Symbol is already defined");
        parser_.NextToken();
        return true;
    }

    /// A procedure of a loaded module is what a handler of its name is for; any other meaning takes the name.
    static bool IsTaken(KV_* meaning)
    {
        KV_Block* block = AsBlock(meaning);
        return meaning && !(block && block->AsUserBlock());
    }

    std::unique_ptr<KV_Prototype> CloneExisting() const
    {
        if (const KV_Prototype* original = request_.site->FindHandlerPrototype(shape_.name))
            return std::make_unique<KV_ClonedPrototype>(*original);
        Refuse(L"Macrosite does not have a matching handler by this name");
        return nullptr;
    }

    bool ParseParameters()
    {
        // No parentheses and an empty pair mean the same: no parameters.
        if (!parser_.IsToken(Token::ParenOpen) || parser_.IsToken(Token::ParenClose)) return true;
        do {
            // Tested before a parameter is read, so the thirtieth is accepted and the next one
            // refused.
            if (shape_.parameters.size() == kMaxPrototypeParameters) return Refuse(L"Too many parameters (>30)");
            if (!ParseParameter()) return false;
        } while (!shape_.hasParamArray && parser_.IsToken(Token::Comma));
        return parser_.IsToken(Token::ParenClose) || Refuse(L"Expecting ')'");
    }

    // parameter: ["Optional"] ["ByVal" | "ByRef"] ["ParamArray"] name [type-character] [array-part] ["As" type]
    bool ParseParameter()
    {
        KV_Entrypoint::Parameter parameter;
        parameter.optional = parser_.IsToken(Token::Optional);
        // Looking at the previous parameter is enough, since it was itself held to this rule: from
        // the first Optional on, all must say so.
        if (!parameter.optional && !shape_.parameters.empty() && shape_.parameters.back().optional)
            return Refuse(L"Expecting Optional");
        // The call answers whether the parameter is by value, hence the negation, and also records
        // a ParamArray in the shape, which ends the loop in ParseParameters.
        parameter.byRef = !parser_.ParseByValByRef(shape_.hasParamArray, parameter.optional);
        if (strictNames_ && !parser_.AtName()) return Refuse(L"Expecting a valid id.");
        parameter.name = TakeParameterName();

        parameter.type = ParseTypeCharacter(parser_);
        const std::optional<int> dims = ProbeArraySuffix(parser_, shape_.hasParamArray);
        if (!dims) return Refuse(L"Too many dimensions");
        if (parameter.type.IsNone() && !ParseAsClause(parameter)) return false;
        // Has to come before the parameter is stored and before its dimensions are set: it takes
        // the list's size as the index and may replace the whole type.
        NoteOlePosition(parameter);
        if (parameter.type.IsFixedString()) return Refuse(L"Fixed length string type not allowed");
        parameter.type = parameter.type.WithDims(*dims);
        const bool untyped = parameter.type.IsVariant() ||
                             (parser_.IsNet() && (parameter.type == KV_BOX || parameter.type == KV_OBJECT));
        if (parameter.optional && !untyped) return Refuse(L"Invalid type for Optional");
        shape_.parameters.push_back(std::move(parameter));
        return true;
    }

    /// A type library may call a parameter by a word that is reserved here.
    OwnedWString TakeParameterName()
    {
        OwnedWString name = parser_.TokenText();
        // A reserved word such as End becomes "End_" if that is free to be a name. Failing that,
        // the position makes the name: the second parameter is called Param2, as one is already
        // stored.
        if (!parser_.AtName()) {
            name += L'_';
            if (!IsWordToken(parser_.CurrentToken()) || !IsNameToken(parser_.Code().LookupKeyword(name)))
                name = L"Param" + std::to_wstring(shape_.parameters.size() + 1);
        }
        parser_.NextToken();
        return name;
    }

    bool ParseAsClause(KV_Entrypoint::Value& value)
    {
        const TypeRef found = ParseTypeRef(parser_, request_.site, 0, TypeClause::Prototype);
        // The value is left untouched when the type is unknown. The type object and library are
        // kept beside the mask, for NoteOlePosition and for the prototype's text.
        if (found.mask.IsNone()) return Refuse(L"Unknown type");
        value.type = found.mask;
        value.typeObject = ComPtr(found.type);
        if (found.library) value.library = found.library->GetName();
        return true;
    }

    /// The positions of a control's events reach the macro in the units of its container.
    void NoteOlePosition(KV_Entrypoint::Parameter& parameter)
    {
        if (!EqualsNoCase(parameter.library, L"stdole") || !parameter.typeObject) return;
        const auto is = [&](const wchar_t* name) { return EqualsNoCase(parameter.typeObject->GetName(), name); };
        const bool isX = is(L"OLE_XPOS_HIMETRIC") || is(L"OLE_XPOS_PIXELS");
        if (!isX && !is(L"OLE_YPOS_HIMETRIC") && !is(L"OLE_YPOS_PIXELS")) return;
        // The unit is kept inside the index: an X in pixels at index 2 is stored as 258, and a Y
        // in pixels at index 3 as 259.
        const bool inPixels = is(L"OLE_XPOS_PIXELS") || is(L"OLE_YPOS_PIXELS");
        (isX ? shape_.oleXIndex : oleYIndex_) =
            shape_.parameters.size() + (inPixels ? KV_Entrypoint::kPixelPosition : 0);
        // Only the Value part is replaced, which also clears the library and type object; name,
        // byRef and optional stay.
        static_cast<KV_Entrypoint::Value&>(parameter) = {KV_SNG};
    }

    bool ParseResult()
    {
        // A reference into the shape, so it shows the type that ParseAsClause has just stored. If
        // a type character gave the type, no As clause is read.
        TypeMask& type = shape_.result.type;
        if (!type.IsNone()) return true;
        if (!ParseAsClause(shape_.result)) return false;
        if (type.IsRecord()) return Refuse(L"Structure type is not allowed");
        if (type.IsFixedString()) return Refuse(L"Fixed length string type not allowed");
        const std::optional<int> dims = ProbeArraySuffix(parser_);
        if (!dims) return Refuse(L"Too many dimensions");
        type = type.WithDims(*dims);
        return true;
    }

    bool ParseEnd()
    {
        if (!parser_.At(Token::no) && !parser_.At(Token::Comment)) return Refuse(L"Unexpected text");
        // A trailing comment can carry a directive: the words Handles Optional in it set the flag.
        // Other comments leave it false.
        shape_.handlesOptional =
            parser_.EnterDirectiveComment() && TakeWord(parser_, L"Handles") && parser_.At(Token::Optional);
        // Either both positions are absent or Y comes directly after X in the same unit. X at 2
        // and Y at 3 pass; X in pixels gives 258, and a Y of 3 then fails because 259 is needed.
        const bool paired = shape_.oleXIndex == KV_Entrypoint::kNoPosition ? oleYIndex_ == KV_Entrypoint::kNoPosition
                                                                           : oleYIndex_ == shape_.oleXIndex + 1;
        return paired || Refuse(L"OLE_XPOS and OLE_YPOS must be paired");
    }

    KV_Parse& parser_;
    const PrototypeRequest& request_;
    QuietTrial quiet_;
    KV_Entrypoint shape_;
    bool strictNames_ = false;
    bool isFunction_ = false;
    // Needed only for the pairing test. The finished shape keeps just the X index, as Y is known
    // to follow.
    int oleYIndex_ = KV_Entrypoint::kNoPosition;
};

} // namespace

std::unique_ptr<KV_Prototype> ParseHandlerPrototype(KV_Parse& parser, const PrototypeRequest& request)
{
    return PrototypeParser(parser, request).Parse();
}

} // namespace kvb
