// The three ways to write a type: an As clause, a type character, and an array part.
#pragma once

#include "engine/core/text.h"
#include "engine/core/type_mask.h"

#include <optional>

namespace kvb {

class KV_DefLib;
class KV_Macrosite;
class KV_Parse;
class KV_Type;

/// The first four begin at "As", which may be missing; the others begin at the name of the type. From `Prototype` on,
/// an unknown name is no error and gives no type.
enum class TypeClause {
    /// As `Declaration`, and "Any" gives no type.
    AllowAny = 1,
    /// Without "As", the default type of the name's first letter.
    Declaration = 0,
    /// As `Declaration`, and "New" is consumed and gives no type.
    AllowNew = -1,
    /// Without "As", Variant. An unknown qualifier is skipped.
    Prototype = -2,
    Name = -3,
    /// As `Name`, with the qualifiers of `Prototype`.
    PrototypeName = -4,
    BuiltinName = -5,
};

struct TypeRef {
    TypeMask mask;
    /// The library that qualified the name.
    KV_DefLib* library = nullptr;
    /// What the name was found to be, which for an alias is not the type of the mask. Null for built-in and .NET types.
    KV_Type* type = nullptr;
};

/// `scope` is the site whose names are searched, and `defLetter` the first letter of the declared name; both may be
/// missing. `member` receives the word after a .NET type's name, if it is asked for and the type was one.
TypeRef ParseTypeRef(KV_Parse& parser, KV_Macrosite* scope, wchar_t defLetter, TypeClause mode,
                     OwnedWString* member = nullptr);
/// The same, and when `member` is asked for, "." and a word must follow every type.
TypeRef ParseTypeRefMember(KV_Parse& parser, KV_Macrosite* scope, wchar_t defLetter, TypeClause mode,
                           OwnedWString* member = nullptr);
/// `ParseTypeRefMember` in the site of the module being compiled.
TypeMask ParseAsType(KV_Parse& parser, wchar_t defLetter, TypeClause mode = TypeClause::Declaration,
                     OwnedWString* member = nullptr);
/// The name of a type and an optional array part. No type, and no error, for an unknown name.
TypeMask ParseAsTypeWithArray(KV_Parse& parser);
TypeMask ParseAsTypeWithArrayIn(KV_Parse& parser, KV_Macrosite* scope);

/// What "New" makes of the type that was just read. In .NET, a "()" that no "{" follows was the constructor's.
TypeMask TypeToCreate(const KV_Parse& parser, TypeMask written);

/// The type after "As New". No type, after raising, unless New can make one.
TypeMask ParseCreatableType(KV_Parse& parser);

/// "()" or, in .NET, "(,)" and so on, as a dimension count; 0 when there is none. A ParamArray must have "()".
int ParseArraySuffix(KV_Parse& parser, bool paramArray = false);
/// The same, but a malformed array part gives nothing instead of an error.
std::optional<int> ProbeArraySuffix(KV_Parse& parser, bool paramArray = false);

/// Consumes a type character that touches the name before it. No type when there is none.
TypeMask ParseTypeCharacter(KV_Parse& parser);

TypeMask ParseNetTypeName(KV_Parse& parser, KV_Macrosite* scope, OwnedWString* member = nullptr);
/// The .NET type that a built-in type stands for.
TypeMask ResolveNetTypeOfMask(KV_Parse& parser, KV_Macrosite* scope, TypeMask builtin);

/// Null outside a module's compile.
KV_Macrosite* SiteBeingCompiled(const KV_Parse& parser);

} // namespace kvb
