// The lexer and the parser of method-definition texts.
#include "automation/definition.h"

#include "automation/strings.h"
#include "automation/thread_record.h"

#include <algorithm>
#include <optional>

namespace kvb {
namespace {

struct DefinitionType {
    wchar_t suffix;
    const wchar_t* name;
    VARTYPE type;
};

constexpr DefinitionType kDefinitionTypes[] = {
    {L'~', L"Boolean", VT_BOOL},    {L'/', L"Byte", VT_UI1},        {L'%', L"Integer", VT_I2},
    {L'&', L"Long", VT_I4},         {L'!', L"Single", VT_R4},       {L'#', L"Double", VT_R8},
    {L'^', L"Date", VT_DATE},       {L'@', L"Currency", VT_CY},     {L'$', L"String", VT_BSTR},
    {L'*', L"Object", VT_DISPATCH}, {L'+', L"Unknown", VT_UNKNOWN}, {L'?', L"Variant", VT_VARIANT},
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
bool IsHexDigit(wchar_t c) { return IsDigit(c) || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }
wchar_t ToUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool IsSameWord(std::wstring_view left, std::wstring_view right)
{
    return std::ranges::equal(left, right, {}, ToUpper, ToUpper);
}

/// The DISPID of a member that has no number. Hosts may have stored it, so the hash must not change.
DISPID DefaultDispatchId(std::wstring_view name)
{
    if (IsSameWord(name, L"_NewEnum")) return DISPID_NEWENUM;
    if (IsSameWord(name, L"Evaluate")) return DISPID_EVALUATE;
    if (IsSameWord(name, L"Item") || IsSameWord(name, L"Value")) return DISPID_VALUE;
    uint32_t hash = 0;
    for (const wchar_t c : name) hash = ((hash >> 26 | hash << 5) ^ ToUpper(c)) & 0x7FFFFFFF;
    return hash != 0 ? hash : 0x40000000;
}

/// Splits a text into lines, and a line into tokens. After an error it gives no more of either.
class DefinitionLexer {
public:
    explicit DefinitionLexer(std::wstring_view text) : rest_(text) {}

    /// Goes on to the next line that is not blank; false when the text is used up.
    bool NextDefinitionLine()
    {
        if (!token_.empty()) ReportDefinitionError(L"Unexpected text");
        while (!failed_ && !rest_.empty()) {
            rest_.remove_prefix(std::min(rest_.find_first_not_of(L" \t"), rest_.size()));
            line_ = rest_.substr(0, rest_.find_first_of(L"\r\n|"));
            rest_.remove_prefix(std::min(line_.size() + 1, rest_.size()));
            cursor_ = 0;
            NextDefinitionToken();
            if (!token_.empty()) return true;
        }
        return false;
    }

    /// Empty at the end of the line.
    std::wstring_view Token() const { return token_; }
    wchar_t First() const { return token_.empty() ? 0 : token_.front(); }
    bool Failed() const { return failed_; }

    void NextDefinitionToken()
    {
        token_ = {};
        cursor_ = std::min(line_.find_first_not_of(L" \t", cursor_), line_.size());
        if (failed_ || cursor_ == line_.size() || line_[cursor_] == L';') return;

        constexpr size_t kMaxTokenLength = 31;
        const std::wstring_view ahead = line_.substr(cursor_, kMaxTokenLength);
        const bool isHex = IsSameWord(ahead.substr(0, 2), L"0x");
        const auto continues = [&](wchar_t c) {
            if (isHex) return IsHexDigit(c);
            return IsLetter(ahead[0]) ? IsLetter(c) || IsDigit(c) : IsDigit(ahead[0]) && IsDigit(c);
        };
        token_ = {ahead.begin(), std::find_if_not(ahead.begin() + (isHex ? 2 : 1), ahead.end(), continues)};
        cursor_ += token_.size();
    }

    bool Accept(std::wstring_view word)
    {
        if (!IsSameWord(token_, word)) return false;
        NextDefinitionToken();
        return true;
    }

    void Expect(const std::wstring& mark)
    {
        if (!Accept(mark)) ReportDefinitionError(L"Expecting'" + mark + L"'");
    }

    void ReportDefinitionError(const std::wstring& message)
    {
        if (std::exchange(failed_, true)) return;
        token_ = {};
        constexpr size_t kMaxShownLength = 200;
        std::wstring shown(line_.substr(0, kMaxShownLength));
        shown.insert(std::min(cursor_, shown.size()), L"<here>");
        ShowFailureBox((shown + L"\n\n" + message).c_str(), L"Method Definition Error");
    }

private:
    std::wstring_view rest_, line_, token_;
    size_t cursor_ = 0;
    bool failed_ = false;
};

class DefinitionParser : DefinitionLexer {
public:
    DefinitionParser(std::wstring_view text, bool isAnsi, Definition& result)
        : DefinitionLexer(text), isAnsi_(isAnsi), result_(result)
    {
    }

    /// definition: ["=" name] {member}
    bool Compile()
    {
        bool hasLine = NextDefinitionLine();
        if (hasLine && Accept(L"=")) {
            result_.typeName = ParseName();
            hasLine = NextDefinitionLine();
        }
        for (; hasLine; hasLine = NextDefinitionLine()) CompileDefinitionMember();
        return !Failed();
    }

private:
    /// member:    [number ":"] name (arguments | signature ["=" [name type]])
    /// signature: suffix ["(" arguments ")"] | ["(" arguments ")"] "As" type-name
    void CompileDefinitionMember()
    {
        DISPID id = DISPID_UNKNOWN;
        if (IsDigit(First())) {
            id = ParseDefinitionNumber();
            Expect(L":");
        }
        METHODDATA method{.szName = ParseName(), .cc = CC_STDCALL, .wFlags = DISPATCH_METHOD};
        method.dispid = id != DISPID_UNKNOWN ? id : DefaultDispatchId(method.szName);
        const auto earlier = std::ranges::find(result_.methods, method.dispid, &METHODDATA::dispid);
        if (earlier != result_.methods.end())
            ReportDefinitionError(std::wstring(L"Same dispatch id used twice.") + earlier->szName);

        std::vector<PARAMDATA> arguments;
        method.vtReturn = ParseSuffix().value_or(VT_EMPTY);
        if (Accept(L"(")) {
            arguments = ParseArguments();
            Expect(L")");
            if (method.vtReturn == VT_EMPTY) method.vtReturn = ParseAsClause();
        } else if (method.vtReturn == VT_EMPTY) {
            if (IsSameWord(Token(), L"As"))
                method.vtReturn = ParseAsClause();
            else
                arguments = ParseArguments();
        }

        const bool isProperty = method.vtReturn != VT_EMPTY && Accept(L"=");
        if (isProperty) method.wFlags = DISPATCH_PROPERTYGET;
        AddMethod(method, arguments);
        if (isProperty && IsLetter(First())) CompilePut(method, std::move(arguments));
    }

    void CompilePut(METHODDATA method, std::vector<PARAMDATA> arguments)
    {
        const PARAMDATA value{ParseName(), ParseDefinitionType()};
        if (value.vt != method.vtReturn) ReportDefinitionError(L"Property put and get types must be the same.");
        arguments.push_back(value);
        method.vtReturn = VT_EMPTY;
        method.wFlags = value.vt == VT_DISPATCH  ? DISPATCH_PROPERTYPUTREF
                        : value.vt == VT_VARIANT ? DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF
                                                 : DISPATCH_PROPERTYPUT;
        AddMethod(method, arguments);
    }

    void AddMethod(METHODDATA method, const std::vector<PARAMDATA>& arguments)
    {
        method.iMeth = result_.methods.size();
        method.cArgs = arguments.size();
        method.ppdata = result_.parameterLists.emplace_back(arguments).data();
        result_.methods.push_back(method);
    }

    /// arguments: [argument {"," argument}]
    /// argument:  ["ByRef"] name type
    std::vector<PARAMDATA> ParseArguments()
    {
        std::vector<PARAMDATA> arguments;
        if (!IsLetter(First())) return arguments;
        do {
            const bool isByRef = Accept(L"ByRef");
            PARAMDATA& argument = arguments.emplace_back(PARAMDATA{ParseName(), ParseDefinitionType()});
            if (isByRef && isAnsi_ && argument.vt == VT_BSTR)
                ReportDefinitionError(L"Ascii interface can't handle ByRef String param.");
            if (isByRef) argument.vt |= VT_BYREF;
        } while (Accept(L","));
        return arguments;
    }

    /// type: suffix | "As" type-name
    VARTYPE ParseDefinitionType()
    {
        if (const auto type = ParseSuffix()) return *type;
        if (!IsSameWord(Token(), L"As"))
            ReportDefinitionError(L"Expecting '~', '%', '&', '!', '#', '^', '@', '$', '*', '+', '?' or As type");
        return ParseAsClause();
    }

    std::optional<VARTYPE> ParseSuffix()
    {
        for (const DefinitionType& known : kDefinitionTypes)
            if (Accept({&known.suffix, 1})) return known.type;
        return {};
    }

    VARTYPE ParseAsClause()
    {
        if (Accept(L"As"))
            for (const DefinitionType& known : kDefinitionTypes)
                if (Accept(known.name)) return known.type;
        ReportDefinitionError(
            L"Expecting 'Boolean', 'Byte', 'Integer', 'Long', 'Single', 'Double', 'Date', 'Currency', "
            L"'String', 'Object', 'Unknown' or 'Variant'");
        return VT_EMPTY;
    }

    wchar_t* ParseName()
    {
        if (!IsLetter(First())) ReportDefinitionError(L"Expecting an identifier");
        wchar_t* name = result_.names.emplace_back(Token()).data();
        NextDefinitionToken();
        return name;
    }

    uint32_t ParseDefinitionNumber()
    {
        constexpr size_t kMaxHexDigits = 8;
        const bool isHex = IsSameWord(Token().substr(0, 2), L"0x");
        const std::wstring_view digits = Token().substr(isHex ? 2 : 0);
        bool fits = !isHex || digits.size() <= kMaxHexDigits;
        uint32_t value = 0;
        for (const wchar_t digit : digits) {
            if (!isHex && value >= UINT32_MAX / 10) fits = false;
            value = value * (isHex ? 16 : 10) + (IsDigit(digit) ? digit - L'0' : ToUpper(digit) - L'A' + 10);
        }
        if (!fits) ReportDefinitionError(L"Number is too big");
        NextDefinitionToken();
        return value;
    }

    bool isAnsi_;
    Definition& result_;
};

} // namespace

bool CompileDefinition(const wchar_t* text, bool isAnsi, Definition& definition)
{
    return DefinitionParser(text ? text : L"", isAnsi, definition).Compile();
}

} // namespace kvb
