// Users see these texts and files keep them, so each form is fixed.
#include "engine/core/variant/text_forms.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/values/value.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "resources/string_ids.h"

#include <algorithm>

namespace kvb {
namespace {

void AppendText(TextBuffer& out, const VARIANT& value, TextMode mode) { out.Append(VariantToBSTR(value, mode).View()); }

void AppendResource(TextBuffer& out, StringId id) { out.Append(LoadStringResource(ToNumber(id))); }

void AppendDateLiteral(TextBuffer& out, const VARIANT& date)
{
    AppendText(out.AppendChar(L'#'), date, TextMode::Invariant);
    out.AppendChar(L'#');
}

void AppendPrintForm(const VARIANT& value, TextBuffer& out)
{
    switch (value.vt) {
    case VT_NULL: return AppendResource(out, StringId::Null);
    case VT_BOOL: return AppendResource(out, value.boolVal ? StringId::True : StringId::False);
    case VT_DATE: return AppendText(out, value, TextMode::Locale);
    case VT_ERROR:
        AppendResource(out, StringId::Error);
        out.AppendChar(L' ').AppendDecimal(ErrorNumberOf(value.scode));
        return;
    default:
        if (!VariantIsNegative(value)) out.AppendChar(L' ');
        AppendText(out, value, TextMode::Locale);
    }
}

void AppendWriteForm(const VARIANT& value, TextBuffer& out)
{
    switch (value.vt) {
    case VT_NULL: out.Append(L"#NULL#"); break;
    case VT_BOOL: out.Append(value.boolVal ? L"#TRUE#" : L"#FALSE#"); break;
    case VT_DATE: AppendDateLiteral(out, value); break;
    case VT_ERROR: out.Append(L"#ERROR ").AppendDecimal(ErrorNumberOf(value.scode)).AppendChar(L'#'); break;
    default: AppendText(out, value, TextMode::Invariant);
    }
}

void AppendCharacterCall(TextBuffer& out, wchar_t unit, size_t count)
{
    if (count > 1)
        out.Append(L"String(").AppendDecimal(count).AppendChar(L',').AppendDecimal(unit).AppendChar(L')');
    else if (unit != 0)
        out.Append(L"Chr(").AppendDecimal(unit).AppendChar(L')');
    else
        out.Append(L"vbNullChar");
}

} // namespace

Bstr VariantToBSTR(const VARIANT& source, TextMode mode)
{
    Variant value = VariantCopyResolved(source);
    if (value.vt == VT_NULL && mode != TextMode::Locale && SelectedDialect() != Dialect::Net) return DupBstr(nullptr);
    if (mode != TextMode::Invariant || value.vt == VT_BOOL)
        VariantConvertInPlace(value, VT_BSTR);
    else if (VariantChangeTypeLocale(value, VT_BSTR, TextLocale::Invariant) != Error::None)
        return {};
    return Bstr::Adopt(value.Detach().bstrVal);
}

OwnedWString VariantToOwnedWString(const VARIANT& source, TextMode mode)
{
    if (VariantIsString(source)) return OwnedWString(BstrView(VariantData<BSTR>(source)));
    return OwnedWString(VariantToBSTR(source, mode).View());
}

Bstr VariantDetachString(VARIANT& source, TextMode mode)
{
    if (source.vt != VT_BSTR) return VariantToBSTR(source, mode);
    source.vt = VT_EMPTY;
    return Bstr::Adopt(source.bstrVal);
}

wchar_t VariantFirstChar(const VARIANT& source)
{
    if (VariantIsString(source)) return *BstrView(VariantData<BSTR>(source)).data();
    return *VariantToBSTR(source, TextMode::Locale).Text();
}

int32_t VariantLen(const VARIANT& source, bool inBytes)
{
    if (VariantIsRecord(source)) return VariantGetRecord(source).GetSize();
    const size_t bytes = VariantIsString(source) ? SysStringByteLen(VariantData<BSTR>(source))
                                                 : VariantToBSTR(source, TextMode::Locale).Bytes().size();
    return inBytes ? bytes : bytes / sizeof(wchar_t);
}

void VariantPrintText(const VARIANT& source, TextBuffer& out, int mode)
{
    const VARTYPE type = StandardVarType(VariantContentType(source));
    if (type == VT_EMPTY) return;
    if (type == VT_BSTR) return RenderStringLiteral(out, BstrView(VariantData<BSTR>(source)), mode);
    if (type == VT_DISPATCH) {
        if (mode < 0) return VariantDisplayText(source, out);
        if (const Variant value = VariantCopyResolved(source); value.vt != VT_DISPATCH)
            VariantPrintText(value, out, mode);
        return;
    }
    if (type != VT_NULL && type != VT_ERROR && !IsNumberVarType(type)) return RaiseError(Error::TypeMismatch);
    (mode == kPrintForm ? AppendPrintForm : AppendWriteForm)(VariantCopyByValue(source), out);
}

void VariantDisplayText(const VARIANT& source, TextBuffer& out)
{
    if (VariantIsArray(source)) return ArrayShapeText(VariantGetArray(source), out);
    switch (const VARTYPE type = VariantContentType(source)) {
    case VT_EMPTY: out.Append(L"Empty"); break;
    case VT_NULL: out.Append(L"Null"); break;
    case VT_RECORD: RecordDisplayText(VariantGetRecord(source), out); break;
    case VT_DATE: AppendDateLiteral(out, source); break;
    case VT_BSTR: RenderStringLiteral(out, BstrView(VariantData<BSTR>(source))); break;
    case VT_DISPATCH:
    case VT_UNKNOWN: VariantTypeMask(source).AppendObjectText(out, VariantGetUnknown(source)); break;
    case VT_ERROR:
        if (!VariantIsMissing(source)) out.Append(L"Error ").AppendDecimal(ErrorNumberOf(VariantData<SCODE>(source)));
        break;
    default:
        AppendText(out, source, TextMode::Invariant);
        if (IsNumberVarType(type)) VariantTypeMask(source).AppendTypeSuffix(out);
    }
}

void RenderStringLiteral(TextBuffer& out, std::wstring_view text, int mode)
{
    if (mode == kPrintForm) {
        out.Append(text);
        return;
    }
    const auto isLiteral = [&](wchar_t unit) { return mode < 0 ? unit >= L' ' : unit != 0; };
    const size_t start = out.Length();
    if (text.empty() || isLiteral(text.front())) out.AppendChar(L'"');

    for (size_t at = 0; at < text.size();) {
        if (mode < 0 && out.Length() - start > Magnitude(mode)) {
            out.Append(L"\" & ...");
            return;
        }
        const wchar_t unit = text[at];
        if (isLiteral(unit)) {
            out.AppendChar(unit, unit == L'"' ? 2 : 1);
            ++at;
            continue;
        }
        const size_t end = std::min(text.find_first_not_of(unit, at), text.size());
        if (at > 0) out.Append(L"\" & ");
        AppendCharacterCall(out, unit, end - at);
        if (end == text.size()) return;
        out.Append(L" & \"");
        at = end;
    }
    out.AppendChar(L'"');
}

void VariantDumpFields(const VARIANT& source, DumpWriter& writer)
{
    TextBuffer& out = writer.Field(L"value");
    if (VariantIsString(source))
        VariantPrintText(source, out, kDumpForm);
    else
        VariantDisplayText(source, out);
    VariantTypeMask(source).Dump(writer);
    writer.Field(L"vartype_", source.vt);
}

} // namespace kvb
