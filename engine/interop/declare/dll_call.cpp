// Finding and calling the function that a Declare statement names.
#include "automation/native_call.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/strings.h"
#include "engine/interop/declare/handler_block.h"
#include "engine/interop/declare/native_arguments.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/runtime/calls/extcall.h"

#include <cstring>

namespace kvb {

namespace {

constexpr std::wstring_view kUnicodeEntryPrefix = L"UNICODE:";

/// What a function answers, in registers or through a hidden first argument.
class NativeResult : Pinned {
public:
    NativeResult(TypeMask type, bool ansi) : type_(type), ansi_(ansi)
    {
        if (type.IsRecord()) {
            const size_t size = ansi ? type.GetAnsiSize() : type.GetStorageSize();
            record_.resize(size / sizeof(uint64_t) + 1);
        }
    }

    void PushResultPointer(NativeArgBlock& image)
    {
        if (type_.IsRecord()) image.PushPointer(record_.data());
        if (type_.IsVariant()) image.PushPointer(&variant_);
    }

    /// False when the function did not remove its arguments from the stack.
    bool Call(FARPROC function, const NativeArgBlock& image)
    {
        const auto* entry = reinterpret_cast<const void*>(function);
        bool mismatch = false;
        if (type_ == KV_SNG || type_ == KV_DBL || type_ == KV_DAT)
            real_ = CallWithArgBlockForDouble(entry, image.Image(), image.Size(), mismatch);
        else
            bits_ = CallWithArgBlock(entry, image.Image(), image.Size(), mismatch);
        return !mismatch;
    }

    /// The slot takes over what the function allocated.
    void MoveTo(KV_Value& slot)
    {
        if (!type_.IsRecord()) return StoreCallResult(TakeVariant(), slot);
        if (ansi_) return type_.CopyFromAnsi(record_.data(), slot.GetDataPtr());
        type_.CopyData(slot.GetDataPtr(), record_.data());
        type_.ClearData(record_.data());
    }

private:
    Variant TakeVariant()
    {
        if (type_.IsVariant()) return Variant::Adopt(variant_);

        Variant result;
        result.vt = TypeMaskToVarType(type_);
        switch (result.vt) {
        case VT_BOOL: result.boolVal = ToVariantBool(static_cast<uint32_t>(bits_) != 0); break;
        case VT_R4: result.fltVal = static_cast<float>(real_); break;
        case VT_R8:
        case VT_DATE: result.dblVal = real_; break;
        default: result.ullVal = bits_;
        }
        if (result.vt == VT_BSTR && ansi_) return Variant(BstrFromAnsiBstr(result.bstrVal));
        return result;
    }

    TypeMask type_;
    bool ansi_;
    uint64_t bits_ = 0;
    double real_ = 0;
    VARIANT variant_{};
    std::vector<uint64_t> record_;
};

bool HasNoSlot(const KV_Arg& parameter)
{
    return parameter.byVal && (parameter.type.IsNone() || parameter.type == KV_DEC);
}

} // namespace

bool KV_DeclareHandlerBlock::Execute(CodeUnit& code)
{
    const size_t firstArgument = code.Values().Count() - signature_.parameters.size();
    if (library_ || Resolve()) CallDeclared(code, firstArgument);
    code.PopValuesTo(firstArgument);
    return !code.HasPending();
}

bool KV_DeclareHandlerBlock::Resolve()
{
    LibraryHandle library(LoadLibraryW(libraryName_.c_str()));
    if (!library) library.Reset(LoadLibraryW((libraryName_ + L".DLL").c_str()));
    if (!library) return Failure(Error::ModuleNotLoaded);

    FindEntry(library.Get());
    if (!entry_) return Failure(Error::FunctionNotFound);
    library_ = std::move(library);
    return true;
}

void KV_DeclareHandlerBlock::FindEntry(HMODULE library)
{
    std::wstring_view name = alias_.empty() ? signature_.name : alias_;
    ansi_ = true;
    if (name.starts_with(L'#')) {
        const int32_t ordinal = ToInt(name.substr(1));
        entry_ = ordinal > 0 && ordinal <= UINT16_MAX ? GetProcAddress(library, MAKEINTRESOURCEA(ordinal)) : nullptr;
        return;
    }

    const bool unicode = StartsWithNoCase(name, kUnicodeEntryPrefix);
    if (unicode) name.remove_prefix(kUnicodeEntryPrefix.size());
    if (name.empty()) name = signature_.name;

    const std::pair<const wchar_t*, bool> forms[] = {{L"", !unicode}, {L"W", false}, {L"A", true}};
    for (const auto& [suffix, ansi] : forms) {
        entry_ = FindProcAddress(library, Concat(name, suffix));
        ansi_ = ansi;
        if (entry_) return;
    }
}

void KV_DeclareHandlerBlock::CallDeclared(CodeUnit& code, size_t firstArgument)
{
    // The function would find its later arguments in the wrong places.
    for (const KV_Arg& parameter : signature_.parameters)
        if (HasNoSlot(parameter)) return RaiseError(Error::WrongParameterCount);

    const KV_BlockExtcall record(code, *this, GetArgCount());
    NativeResult result(signature_.result, ansi_);
    NativeArguments arguments(code, {.ansi = ansi_, .needsVariables = true});
    result.PushResultPointer(arguments);
    size_t position = firstArgument;
    for (const KV_Arg& parameter : signature_.parameters)
        if (!arguments.PushNative(parameter, code.Values().At(position++))) return;

    const bool balanced = result.Call(entry_, arguments);
    const DWORD lastError = GetLastError();
    if (!balanced) return RaiseError(Error::WrongParameterCount);
    code.CurrentError().lastdllerror = lastError;
    if (HasResult()) result.MoveTo(code.Values().At(firstArgument - 1));
}

} // namespace kvb
