// The commands of `_CodeUnit.Query`.
#include "engine/codeunit/host/method_guard.h"
#include "engine/core/system_helpers.h"
#include "engine/interop/host_objects/result.h"

#include <korvane/automation.h>

#include <algorithm>

namespace kvb {

namespace {

/// Empty when the argument does not convert.
Variant QueryArgumentAs(const VARIANT& argument, VARTYPE type)
{
    Variant converted;
    VariantChangeType(&converted, const_cast<VARIANT*>(&argument), 0, type);
    return converted;
}

OwnedWString QueryArgumentText(const VARIANT& argument)
{
    const Variant text = QueryArgumentAs(argument, VT_BSTR);
    return OwnedWString(BstrView(text.vt == VT_BSTR ? text.bstrVal : nullptr));
}

void QueryCommands(KV_CodeImp&, KV_Result& result);

void QueryFeature(KV_CodeImp& code, KV_Result& result)
{
    const std::span<const Variant> arguments = result.Arguments();
    if (arguments.empty() || arguments.size() > 2) return;
    const std::optional<Feature> feature = FeatureIndex(QueryArgumentText(arguments[0]));
    if (!feature || feature == Feature::StoreUnicode) return;
    if (arguments.size() == 2) {
        const std::optional<bool> on = ParseBooleanWord(QueryArgumentText(arguments[1]));
        if (!on) return;
        SetFeature(code, *feature, *on);
    }
    result.Put(L"Value", Variant(GetFeature(code, *feature)));
}

void QueryFeatures(KV_CodeImp& code, KV_Result& result)
{
    for (int index = 0; index < kFeatureCount; ++index) {
        const auto feature = static_cast<Feature>(index);
        const bool isDefaultDialect = feature >= Feature::DefaultLegacyDialect && feature <= Feature::DefaultNetDialect;
        if (isDefaultDialect || feature == Feature::ExtensionCacheFill || feature == Feature::StoreUnicode) continue;
        result.Put(OwnedWString(FeatureName(feature)), Variant(GetFeature(code, feature)));
    }
}

void QueryStack(KV_CodeImp& code, KV_Result& result)
{
    int count = code.StackDepth();
    result.Put(L"Depth", Variant(count));
    if (!result.Arguments().empty()) count = std::min<int>(count, QueryArgumentAs(result.Arguments()[0], VT_I4).lVal);

    for (int depth = 0; depth < count; ++depth) {
        OwnedWString line = code.CallersLine(depth);
        const size_t bar = line.find(L'|');
        if (!line.starts_with(L'[') || bar == line.npos) continue;
        if (line[1] == L'?') line.replace(1, bar - 1, code.GetMacroCaption(line.substr(1, bar - 1)));
        result.Put(TextBuffer().Append(L"Caller[").AppendDecimal(depth).Append(L"]").View(), Variant(line));
    }
}

void QuerySystemInfo(KV_CodeImp& code, KV_Result& result)
{
    result.Put(L"DataFolder", Variant(GetDataFolder()));
    result.Put(L"DllFile", Variant(GetModuleFilePath(ThisModule())));
    result.Put(L"HelpFile", Variant(code.GetHelpFile()));
    result.Put(L"LocalizedWith", Variant(GetModuleFilePath(OA_NlsGetInstance())));
    result.Put(L"Version", Variant(GetVersionText()));
    _NetUtil* bridge = code.Owner().NetUtil();
    Bstr version(L"(none)");
    if (!bridge || SUCCEEDED(bridge->get_Version(version.Put())))
        result.Put(L"NetVersion", Variant(std::move(version)));
}

struct QueryRow {
    std::wstring_view name;
    void (*answer)(KV_CodeImp&, KV_Result&);
    std::wstring_view synopsis;
    std::wstring_view description;
};

constexpr QueryRow kQueryTable[] = {
    {L"?", QueryCommands, L"", L"List all commands"},
    {L"Feature", QueryFeature, L"FeatureName [Value]", L"Get/set a feature setting"},
    {L"Features", QueryFeatures, L"", L"List all feature settings"},
    {L"GetStack", QueryStack, L"", L"Get the stack"},
    {L"GetSystemInfo", QuerySystemInfo, L"", L"Get the system information"},
};

void QueryCommands(KV_CodeImp&, KV_Result& result)
{
    OwnedWString names;
    for (const QueryRow& row : kQueryTable) names.append(names.empty() ? L"" : L" ").append(row.name);
    result.Put(L"Commands", Variant(names));
}

void QueryDispatch(KV_CodeImp& code, KV_Result& result)
{
    const std::wstring_view command = result.Command();
    for (const QueryRow& row : kQueryTable) {
        if (EqualsNoCase(command, row.name)) return row.answer(code, result);
        if (command.starts_with(L'?') && EqualsNoCase(command.substr(1), row.name)) {
            result.Put(L"Command", Variant(row.name));
            result.Put(L"Args", Variant(row.synopsis));
            result.Put(L"Description", Variant(row.description));
            return;
        }
    }
}

} // namespace

STDMETHODIMP KV_Code::Query(BSTR command, SAFEARRAY** arguments, _Result** result)
{
    return AnswerMethod(*this, L"KV_Code::Query", result, [&] {
        std::wstring_view text = BstrView(command);
        const bool answersAlways = text.starts_with(L'+');
        if (answersAlways) text.remove_prefix(1);

        SAFEARRAY* array = arguments ? *arguments : nullptr;
        const bool isList = !array || SafeArrayGetDim(array) == 1;
        const ComPtr<KV_Result> answer = MakeCom<KV_Result>(text.empty() ? L"?" : text, isList ? array : nullptr);
        if (isList) QueryDispatch(*imp_, *answer);
        return answer->HasItems() || answersAlways ? answer : nullptr;
    });
}

} // namespace kvb
