// The type information of an object that a method-definition text describes.
#pragma once

#include "automation/definition.h"
#include "automation/own_object.h"
#include "base/com_object.h"

namespace kvb {

/// Leaves most questions to the coclass that OLE makes of the definition, and adds the checks and the ANSI strings of
/// a call.
class OA_TypeInfo final : public ComObject<ITypeInfo>, public Recognisable<OA_TypeInfo, ITypeInfo> {
public:
    /// Null when the text has an error.
    static ComPtr<OA_TypeInfo> BuildTypeFromDefinition(const wchar_t* text, bool isAnsi);

    METHODDATA* FindMethodData(DISPID member, WORD invokeFlags);
    METHODDATA* FindMethodData(const wchar_t* name, WORD invokeFlags);

    /// The coclass's one interface, which lists the members.
    ITypeInfo* InterfaceType() const { return interface_.Get(); }

    STDMETHODIMP GetTypeComp(ITypeComp** out) override;
    STDMETHODIMP GetImplTypeFlags(UINT index, INT* flags) override;
    STDMETHODIMP GetDocumentation(MEMBERID member, BSTR* name, BSTR* text, DWORD* helpContext, BSTR* helpFile) override;
    STDMETHODIMP Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* error, UINT* faultyArgument) override;

    // clang-format off
    STDMETHODIMP GetTypeAttr(TYPEATTR** out) override { return coclass_->GetTypeAttr(out); }
    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** out) override { return coclass_->GetFuncDesc(index, out); }
    STDMETHODIMP GetVarDesc(UINT index, VARDESC** out) override { return coclass_->GetVarDesc(index, out); }
    STDMETHODIMP GetNames(MEMBERID member, BSTR* names, UINT size, UINT* count) override
        { return coclass_->GetNames(member, names, size, count); }
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* out) override
        { return coclass_->GetRefTypeOfImplType(index, out); }
    STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
        { return coclass_->GetIDsOfNames(names, count, ids); }
    STDMETHODIMP GetDllEntry(MEMBERID member, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) override
        { return coclass_->GetDllEntry(member, kind, dll, name, ordinal); }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE type, ITypeInfo** out) override { return coclass_->GetRefTypeInfo(type, out); }
    STDMETHODIMP AddressOfMember(MEMBERID member, INVOKEKIND kind, void** out) override
        { return coclass_->AddressOfMember(member, kind, out); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
        { return coclass_->CreateInstance(outer, iid, out); }
    STDMETHODIMP GetMops(MEMBERID member, BSTR* out) override { return coclass_->GetMops(member, out); }
    STDMETHODIMP GetContainingTypeLib(ITypeLib** out, UINT* index) override
        { return coclass_->GetContainingTypeLib(out, index); }
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* lent) override { coclass_->ReleaseTypeAttr(lent); }
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* lent) override { coclass_->ReleaseFuncDesc(lent); }
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC* lent) override { coclass_->ReleaseVarDesc(lent); }
    // clang-format on

private:
    explicit OA_TypeInfo(bool isAnsi) : isAnsi_(isAnsi) { NoteClass(this); }

    Definition definition_; // outlives OLE's types, which may point into it
    INTERFACEDATA description_{};
    ComPtr<ITypeInfo> coclass_, interface_;
    bool isAnsi_;
};

} // namespace kvb
