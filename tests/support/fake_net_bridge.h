// The managed bridge's utility object as the editor calls it by name, for tests on machines without .NET: a set of
// assemblies by display name (some with a file) answers the members the way the bridge does. A test may define more
// members, or replace these, with `Define`.
#pragma once

#include "tests/support/scripted_object.h"

#include <string>
#include <vector>

namespace test {

class FakeNetBridge final : public ScriptedObject {
public:
    struct Assembly {
        std::wstring displayName; // "Name, Version=..., Culture=..., PublicKeyToken=..., processorArchitecture=..."
        std::wstring file;        // empty for an assembly of the global cache
    };

    explicit FakeNetBridge(std::vector<Assembly> assemblies) : assemblies_(std::move(assemblies))
    {
        Define(L"ReferenceMatch",
               [this](Call& call) { call.result = Bool(SimpleName(Arg(call, 0)) == SimpleName(Arg(call, 1))); });
        Define(L"ReferenceBetter", [this](Call& call) {
            call.result = Bool(SimpleName(Arg(call, 0)) == SimpleName(Arg(call, 1)) &&
                               VersionOf(Arg(call, 0)) > VersionOf(Arg(call, 1)));
        });
        Define(L"LoadAssembly", [this](Call& call) { call.result = Loaded(Find(Arg(call, 0), false)); });
        Define(L"LoadAssemblyFile", [this](Call& call) { call.result = Loaded(Find(Arg(call, 0), true)); });
        Define(L"GetAssemblyName", [this](Call& call) {
            const Assembly* found = Find(Arg(call, 0), true);
            call.result = found ? Text(found->displayName) : Variant();
        });
        Define(L"GAC", [this](Call& call) {
            // Every display name that starts with the prefix, each line ended by CR LF.
            const std::wstring prefix = Arg(call, 0);
            std::wstring names;
            for (const Assembly& assembly : assemblies_)
                if (assembly.file.empty() &&
                    _wcsnicmp(assembly.displayName.c_str(), prefix.c_str(), prefix.size()) == 0)
                    names += assembly.displayName + L"\r\n";
            call.result = Text(names);
        });
    }

    /// Objects handed out by the Load members and not yet released.
    LONG LiveAssemblies() const { return live_; }

private:
    /// An assembly object: any IDispatch will do; it counts itself so that a test sees it released.
    class AssemblyObject final : public ScriptedObject {
    public:
        explicit AssemblyObject(LONG& live) : live_(live) { ++live_; }
        ~AssemblyObject() override { --live_; }

    private:
        LONG& live_;
    };

    static std::wstring Arg(Call& call, UINT index)
    {
        const VARIANT& value = call[index];
        return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? std::wstring(V_BSTR(&value)) : std::wstring();
    }
    static std::wstring SimpleName(const std::wstring& displayName)
    {
        std::wstring name = displayName.substr(0, displayName.find(L','));
        for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
        return name;
    }
    /// The Version attribute as four numbers, for comparing.
    static std::vector<int> VersionOf(const std::wstring& displayName)
    {
        std::vector<int> parts;
        const size_t at = displayName.find(L"Version=");
        if (at == std::wstring::npos) return parts;
        for (const wchar_t* p = displayName.c_str() + at + 8; *p && *p != L',';) {
            parts.push_back(static_cast<int>(wcstol(p, const_cast<wchar_t**>(&p), 10)));
            if (*p == L'.')
                ++p;
            else if (*p && *p != L',')
                break;
        }
        return parts;
    }
    static Variant Bool(bool value)
    {
        Variant result;
        V_VT(&result) = VT_BOOL;
        V_BOOL(&result) = value ? VARIANT_TRUE : VARIANT_FALSE;
        return result;
    }
    static Variant Text(const std::wstring& text)
    {
        Variant result;
        V_VT(&result) = VT_BSTR;
        V_BSTR(&result) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return result;
    }
    /// By file, or by display name: the whole name, or its simple name alone.
    const Assembly* Find(const std::wstring& key, bool byFile) const
    {
        for (const Assembly& assembly : assemblies_) {
            if (byFile ? _wcsicmp(assembly.file.c_str(), key.c_str()) == 0
                       : assembly.displayName == key || SimpleName(assembly.displayName) == SimpleName(key))
                return &assembly;
        }
        return nullptr;
    }
    Variant Loaded(const Assembly* assembly)
    {
        Variant result;
        V_VT(&result) = VT_DISPATCH;
        V_DISPATCH(&result) = assembly ? new AssemblyObject(live_) : nullptr;
        return result;
    }

    std::vector<Assembly> assemblies_;
    LONG live_ = 0;
};

} // namespace test
