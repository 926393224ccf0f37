// What describes a built-in function or instruction, and what its body is given.
#pragma once

#include "engine/compiler/lexer/tokens.h"
#include "engine/core/dialect.h"
#include "engine/core/text.h"
#include "engine/core/type_mask.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kvb {

class CodeUnit;
class KV_Value;

/// The rest of a built-in that has to wait. Destroying it gives up what is waited for.
class PendingCall {
public:
    virtual ~PendingCall() = default;

    /// Asked every 50 ms; true ends the call. `result` is null when the caller has no use for one.
    virtual bool Poll(KV_Value* /*result*/) { return false; }
    /// Ends the call as well.
    virtual void TimeOut() {}
};

/// How a call of a built-in came out.
struct BuiltinStatus {
    /// The body is to be called again with the same arguments, once the run goes on.
    bool repeat = false;
    std::unique_ptr<PendingCall> pending;
    int32_t timeOutMilliseconds = 0;

    bool IsDone() const { return !repeat && !pending; }
};

/// One call, as the body sees it. The arguments already have the types of their pattern letters. A body that raises an
/// error simply returns.
struct BuiltinCall {
    CodeUnit& code;
    /// By position; null where an optional one is left out. It may be shorter than the pattern.
    std::span<KV_Value* const> arguments;
    /// Null for an instruction.
    KV_Value* result;
    /// False when a function is called as a statement.
    bool valueUsed;
    BuiltinStatus status;

    /// A required argument.
    KV_Value& operator[](size_t position) const { return *arguments[position]; }
    KV_Value* Optional(size_t position) const { return position < arguments.size() ? arguments[position] : nullptr; }

    // An argument's value, or `fallback` when it is left out.
    OwnedWString Text(size_t position, std::wstring_view fallback = {}) const;
    int16_t Int16(size_t position, int16_t fallback = 0) const;
    int32_t Int32(size_t position, int32_t fallback = 0) const;
    bool Flag(size_t position, bool fallback = false) const;

    /// Makes the caller wait for `pending`, at most for the seconds in that argument, or five without it.
    void WaitFor(std::unique_ptr<PendingCall> pending, size_t secondsPosition);
    void Repeat() { status.repeat = true; }
};

using GeneralBuiltin = void (*)(BuiltinCall& call);
/// The quick form, which needs no frame. `argument` is null for a built-in that takes none.
using OneArgumentBuiltin = void (*)(CodeUnit& code, KV_Value* argument, KV_Value& result);

enum class BuiltinDialects { All, Classic, Net };

/// The letters of an argument pattern:
///
///     %  Int16       !  Single      @  Currency    $  String      ?  Variant    /  any number, as it is
///     &  Int32       #  Double      ~  Boolean     .  an object   *  any value  S  text or bytes, as they are
///     a  any array   b  a Byte array variable      s  a String array variable   p  a ParamArray
///
/// The positions after a `[` are optional. A pattern that ends in `+` repeats its last letter for as long as there are
/// arguments.
class ArgumentPattern {
public:
    /// How many positions an open-ended pattern has.
    static constexpr int kUnlimited = 127;

    /// No argument list at all.
    constexpr ArgumentPattern() = default;
    consteval ArgumentPattern(const char* text) : exists_(true)
    {
        for (const char letter : std::string_view(text)) {
            if (letter == '[')
                required_ = length_;
            else if (letter == '+')
                openEnded_ = true;
            else
                letters_[length_++] = letter;
        }
        if (required_ > length_) required_ = length_;
    }

    constexpr bool Exists() const { return exists_; }
    constexpr int Count() const { return openEnded_ ? kUnlimited : length_; }
    constexpr bool IsOptional(int position) const { return position >= required_; }
    constexpr char Letter(int position) const
    {
        return position < length_ ? letters_[position] : openEnded_ && length_ > 0 ? letters_[length_ - 1] : '*';
    }

private:
    char letters_[8] = {};
    int8_t length_ = 0;
    int8_t required_ = INT8_MAX;
    bool openEnded_ = false;
    bool exists_ = false;
};

/// `Builtin(Token::Mid, "S&[&", KV_STR, Mid).Foldable()`
struct BuiltinDescriptor {
    Token token;
    ArgumentPattern pattern;
    /// No type for an instruction.
    TypeMask resultType;
    /// Exactly one of the two is set.
    GeneralBuiltin general = nullptr;
    OneArgumentBuiltin oneArgument = nullptr;
    /// A call with constant arguments is computed while compiling.
    bool foldable = false;
    BuiltinDialects dialects = BuiltinDialects::All;

    constexpr BuiltinDescriptor(Token name, ArgumentPattern arguments, TypeMask result, GeneralBuiltin body)
        : token(name), pattern(arguments), resultType(result), general(body)
    {
    }
    constexpr BuiltinDescriptor(Token name, ArgumentPattern arguments, TypeMask result, OneArgumentBuiltin body)
        : token(name), pattern(arguments), resultType(result), oneArgument(body)
    {
    }

    constexpr BuiltinDescriptor Foldable() const { return With(true, dialects); }
    constexpr BuiltinDescriptor ClassicOnly() const { return With(foldable, BuiltinDialects::Classic); }
    constexpr BuiltinDescriptor NetOnly() const { return With(foldable, BuiltinDialects::Net); }

    constexpr bool HasResult() const { return !resultType.IsNone(); }
    constexpr bool IsIn(Dialect dialect) const
    {
        return dialects != (dialect == Dialect::Net ? BuiltinDialects::Classic : BuiltinDialects::Net);
    }

private:
    constexpr BuiltinDescriptor With(bool fold, BuiltinDialects which) const
    {
        BuiltinDescriptor changed = *this;
        changed.foldable = fold;
        changed.dialects = which;
        return changed;
    }
};

/// For tables.
using Builtin = BuiltinDescriptor;

constexpr TypeMask kNoResult;
constexpr ArgumentPattern kNoArgumentList;

/// Each family keeps its descriptors beside its bodies.
using BuiltinFamily = std::span<const BuiltinDescriptor>;

BuiltinFamily StringBuiltins();
BuiltinFamily ArrayBuiltins();
BuiltinFamily NumberBuiltins();
BuiltinFamily EncodingBuiltins();
BuiltinFamily DateBuiltins();
BuiltinFamily EngineBuiltins();
BuiltinFamily MacroBuiltins();
BuiltinFamily SettingsBuiltins();
BuiltinFamily ChannelBuiltins();
BuiltinFamily FileSystemBuiltins();
BuiltinFamily FormatBuiltins();
BuiltinFamily PromptBuiltins();
BuiltinFamily DialogBuiltins();
BuiltinFamily DesktopBuiltins();
BuiltinFamily DdeBuiltins();
BuiltinFamily KeyBuiltins();
BuiltinFamily ObjectBuiltins();

/// The built-ins of a dialect, for the registry to make blocks of.
std::vector<const BuiltinDescriptor*> BuiltinsOf(Dialect dialect);

} // namespace kvb
