// The Format built-in: its named formats, and the names through which macros reach the engine's switches.
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/features.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/text_forms.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/calls/running_code.h"
#include "engine/runtime/format/format_value.h"

#include <korvane/automation.h>
#include <korvane/interfaces.h>

namespace kvb {
namespace {

// Works for any table whose entries have a `name`, and deduces the table's size. The whole name
// must match, in any case. The answer points into the table itself and is null when nothing
// matches.
template <class Entry, size_t count>
const Entry* FindFormatName(const Entry (&table)[count], std::wstring_view name)
{
    for (const Entry& entry : table)
        if (EqualsNoCase(entry.name, name)) return &entry;
    return nullptr;
}

// Names that are mere shorthand: FormatValue replaces them by the format text beside them and goes
// on as if the macro had written that. A new alias needs only a line here, as IsNamedFormat
// searches the same table.
constexpr struct FormatAlias {
    std::wstring_view name;
    const wchar_t* format;
} kFormatAliases[] = {
    {L"General Date", L"c"},
    {L"Long Date", L"dddddd"},
    {L"Short Date", L"ddddd"},
    {L"Long Time", L"ttttt"},
    {L"Medium Time", L"hh:mm AMPM"},
    {L"Short Time", L"hh:mm"},
    {L"Currency", L"$#,##0.00;($#,##0.00);;"},
    {L"Fixed", L"0.00"},
    {L"Standard", L"#,##0.00"},
    {L"Percent", L"0.00%"},
    {L"Scientific", L"0.00E+00"},
};

// Names that pick one of two words by whether the value is zero. The words are the same in every
// locale.
constexpr struct TruthFormat {
    std::wstring_view name;
    const wchar_t* yes;
    const wchar_t* no;
} kTruthFormats[] = {{L"Yes/No", L"Yes", L"No"}, {L"True/False", L"True", L"False"}, {L"On/Off", L"On", L"Off"}};

const wchar_t* TruthText(bool truth) { return truth ? L"True" : L"False"; }

OwnedWString PlainText(const Variant& value) { return VariantToOwnedWString(value, TextMode::NullAsEmpty); }

// The conversion works on the variable passed in, so callers hand over a value of their own. Its
// answer is not needed: whatever the value then holds is printed.
OwnedWString GeneralNumberText(CodeUnit& code, Variant& value)
{
    if (value.vt == VT_BSTR) VariantTryNumeric(value, code);
    return PlainText(value);
}

OwnedWString TextOfTruth(CodeUnit& code, Variant& value, const TruthFormat& words)
{
    // Empty and Null are ruled out before the conversion, so they give their plain text and not
    // the word for zero. Text that is no number is also shown as it is.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL || !VariantTryNumeric(value, code)) return PlainText(value);
    // Any number but zero counts as yes, so both -1 and 5 give "Yes" under "Yes/No".
    return VariantIsZero(value) ? words.no : words.yes;
}

OwnedWString AboutText(CodeUnit&, const Variant&)
{
    return Concat(GetTitleText(), L"\r\nLocalized with ", GetModuleFilePath(OA_NlsGetInstance()), L"\r\n",
                  L"Korvane Basic is a product of Brenmoor.");
}

/// Without a text, the report is written when the code unit ends.
OwnedWString DumpState(CodeUnit& code, const Variant& value)
{
    // The value to be formatted serves as the title of the report. With a title the report is
    // written at once and its path is the result; without one the result is empty.
    const OwnedWString text = PlainText(value);
    if (text.empty()) {
        HandleUserDumpRequest(code, {});
        return {};
    }
    WriteDumpTitled(code, L"User Generated Dump ", text);
    return GetNewestReportPath();
}

OwnedWString ForceInvoke(CodeUnit& code, const Variant& value)
{
    KV_Macroobject* instance = RunningInstance(code);
    // Only a Boolean changes the switch; a value of any other type merely asks for it. The answer
    // is read after the change, and is "False" when no instance is running.
    if (instance && value.vt == VT_BOOL) instance->SetForcesInvoke(value.boolVal != VARIANT_FALSE);
    return TruthText(instance && instance->ForcesInvoke());
}

/// The formats that ask something of the engine, in every dialect.
constexpr struct EngineFormat {
    std::wstring_view name;
    OwnedWString (*answer)(CodeUnit&, const Variant&);
} kEngineFormats[] = {
    {L"AboutKorvaneBasic", AboutText},
    {L"AllocCount", [](CodeUnit&, const Variant&) { return OwnedWString(); }},
    {L"DumpState", DumpState},
    {L"ForceInvoke", ForceInvoke},
};

/// `request` is the name of a feature and, to set it, a truth word.
void GetOrSetFeature(BuiltinCall& call, std::wstring_view request)
{
    const std::wstring_view name = FirstWord(request);
    const std::optional<Feature> feature = FeatureIndex(name);
    // An unknown feature raises nothing and leaves the result untouched.
    if (!feature) return;
    // Cuts everything up to the end of the name, including blanks before it. This relies on `name`
    // being a view into `request`: if the name is three characters long and starts at offset 1,
    // four are removed and the truth word is next.
    request.remove_prefix(name.data() + name.size() - request.data());
    // A missing or unreadable truth word leaves the feature as it is, which makes the call a plain
    // query.
    if (const std::optional<bool> on = ParseBooleanWord(FirstWord(request))) SetFeature(call.code, *feature, *on);
    // Reads the feature back instead of repeating the word, so the macro sees the state that now
    // holds.
    call.result->AssignFromVariant(Variant(GetFeature(call.code, *feature)));
}

/// A format that names one of the formats above, or asks the engine something.
bool IsNamedFormat(std::wstring_view format)
{
    // Has to accept exactly the names that FormatValue handles before or through its aliases.
    // Table entries are shared, but the names spelled out here are repeated there, so a change to
    // one must be made in both. Otherwise FormatsByText would give the wrong answer for that name.
    return EqualsNoCase(format, L"Medium Date") || EqualsNoCase(format, L"General Number") ||
           FindFormatName(kTruthFormats, format) || FindFormatName(kEngineFormats, format) ||
           MatchLeadingWord(L"$Feature", format) || FindFormatName(kFormatAliases, format);
}

// Takes its own copy of the value, because the helpers may convert it in place. The first matching
// name wins, and the names handled here return before the week arguments are read.
void FormatValue(BuiltinCall& call, Variant value, const OwnedWString& format)
{
    KV_Value& result = *call.result;
    if (EqualsNoCase(format, L"Medium Date")) return RaiseError(Error::InvalidArgument);
    if (EqualsNoCase(format, L"General Number")) return result.SetText(GeneralNumberText(call.code, value));
    if (const auto* words = FindFormatName(kTruthFormats, format))
        return result.SetText(TextOfTruth(call.code, value, *words));
    if (const auto* special = FindFormatName(kEngineFormats, format))
        return result.SetText(special->answer(call.code, value));
    if (const auto request = MatchLeadingWord(L"$Feature", format)) return GetOrSetFeature(call, *request);

    const FormatAlias* alias = FindFormatName(kFormatAliases, format);
    // Week arguments that are left out take the defaults of WeekRules.
    const WeekRules weeks{call.Int16(2, WeekRules().firstDayOfWeek), call.Int16(3, WeekRules().firstWeekOfYear)};
    // A format that is no alias is passed on as the macro wrote it. The value can be moved, as
    // nothing uses it afterwards.
    result.SetBSTRMove(FormatByText(call.code, std::move(value), alias ? alias->format : WideText(format), weeks));
}

void FormatBuiltin(BuiltinCall& call)
{
    Variant value = call[0].GetVariant();
    const OwnedWString format = call.Text(1);
    // Tested once both arguments are read and before anything is formatted; the result then stays
    // unset.
    if (call.code.StopRequested()) return;
    // Without a format a Boolean gives "True" or "False", and everything else is shown as by
    // "General Number".
    if (!format.empty())
        FormatValue(call, std::move(value), format);
    else if (value.vt == VT_BOOL)
        call.result->SetText(TruthText(value.boolVal != VARIANT_FALSE));
    else
        call.result->SetText(GeneralNumberText(call.code, value));
}

void FormatBuiltinNet(BuiltinCall& call)
{
    const OwnedWString format = call.Text(1);
    // Week arguments and the engine's own names go to the classic formatter, which reads the
    // arguments anew. All other formats, "Yes/No" included, are left to the boxed object's
    // formatting.
    if (call.Optional(2) || call.Optional(3) || FindFormatName(kEngineFormats, format)) return FormatBuiltin(call);
    call.result->SetText(NetBoxFormat(call[0].GetBoxedObject().Get(), format).View());
}

} // namespace

// True only for text that would reach FormatByText as written. Aliases count as named, although
// they end there too.
bool FormatsByText(std::wstring_view format) { return !format.empty() && !IsNamedFormat(format); }

BuiltinFamily FormatBuiltins()
{
    // Both entries share a token and a signature, and the dialect decides which one applies. The
    // array is static so that it outlives the call.
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Format, "?[$%%", KV_STR, FormatBuiltin).ClassicOnly(),
        Builtin(Token::Format, "?[$%%", KV_STR, FormatBuiltinNet).NetOnly(),
    };
    return kFamily;
}

} // namespace kvb
