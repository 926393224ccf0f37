// The Declare, Event and Delegate statements of a module.
#pragma once

#include "base/handles.h"
#include "engine/interop/declare/foreign_block.h"

namespace kvb {

class KV_Text;

/// A statement as it was read.
struct HandlerDeclaration {
    KV_Macro& macro;
    Access access;
    Signature signature;
    const KV_Text* comment;
    int firstLine;
    int lineCount;
};

class KV_HandlerBlock : public ForeignBlock {
public:
    KV_Macro* GetMacro() const final { return &macro_; }
    int GetFirstLine() const final { return firstLine_; }
    int GetLineCount() const final { return lineCount_; }
    void WriteSource(TextBuffer& out) const final;

protected:
    explicit KV_HandlerBlock(HandlerDeclaration declaration);

    /// From the keyword up to the parameter list.
    virtual void WriteDeclHead(TextBuffer& out) const = 0;
    void WriteKindAndName(TextBuffer& out) const;

private:
    KV_Macro& macro_;
    const KV_Text* comment_;
    int firstLine_;
    int lineCount_;
};

/// A function of a DLL, which is looked for on the first call.
class KV_DeclareHandlerBlock final : public KV_HandlerBlock {
public:
    /// `alias` may be empty.
    KV_DeclareHandlerBlock(HandlerDeclaration declaration, std::wstring_view library, std::wstring_view alias)
        : KV_HandlerBlock(std::move(declaration)), libraryName_(library), alias_(alias)
    {
    }

    Token GetToken() const override;
    /// Pops the arguments. The result's slot lies below them.
    bool Execute(CodeUnit& code) override;
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const override;

private:
    void WriteDeclHead(TextBuffer& out) const override;
    bool Resolve();
    void FindEntry(HMODULE library);
    void CallDeclared(CodeUnit& code, size_t firstArgument);

    OwnedWString libraryName_;
    OwnedWString alias_;
    LibraryHandle library_;
    FARPROC entry_ = nullptr;
    /// Strings and records travel in their ANSI form.
    bool ansi_ = true;
};

class KV_EventHandlerBlock final : public KV_HandlerBlock {
public:
    KV_EventHandlerBlock(HandlerDeclaration declaration, int index)
        : KV_HandlerBlock(std::move(declaration)), index_(index)
    {
    }

    Token GetToken() const override;
    /// The event's DISPID.
    MEMBERID GetMemberId() const override { return index_ + 1; }
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const override;

private:
    void WriteDeclHead(TextBuffer& out) const override;

    int index_;
};

/// The one member of a delegate type.
class KV_DelegateHandlerBlock final : public KV_HandlerBlock {
public:
    explicit KV_DelegateHandlerBlock(HandlerDeclaration declaration) : KV_HandlerBlock(std::move(declaration)) {}

    Token GetToken() const override;
    WideText GetName() const override { return L"Invoke"; }
    bool IsDelegate() const override { return true; }
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const override;

private:
    void WriteDeclHead(TextBuffer& out) const override;
};

} // namespace kvb
