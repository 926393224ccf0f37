// The image of the machine stack for a __stdcall function that is known only at run time.
#pragma once

#include "engine/core/values/ansi_value.h"
#include "engine/interop/declare/foreign_block.h"

#include <vector>

namespace kvb {

class CodeUnit;

/// Short images stay off the heap.
class NativeArgBlock : Pinned {
public:
    /// How many bytes a value of the type takes; zero for a type that cannot be passed by value.
    static size_t SlotSize(VARTYPE type);

    void PushPointer(const void* pointer) { Append(&pointer, sizeof pointer); }
    /// Copies the data, widening what is narrower than a word.
    void PushNativeArg(VARTYPE type, const void* data);

    const void* Image() const { return spilled_.empty() ? inline_ : spilled_.data(); }
    size_t Size() const { return size_; }

private:
    static constexpr size_t kInlineBytes = 64;

    void Append(const void* data, size_t size);
    void AppendWord(int32_t word) { Append(&word, sizeof word); }

    alignas(4) std::byte inline_[kInlineBytes];
    std::vector<std::byte> spilled_;
    size_t size_ = 0;
};

/// Puts the values of a call into its image. Where a value is not in the form that its parameter needs, a copy is
/// made on the operand stack; the caller pops those once this object is gone, which writes them back.
class NativeArguments : public NativeArgBlock {
public:
    struct Rules {
        /// Strings and records travel in their ANSI form.
        bool ansi = false;
        /// A by-reference parameter takes nothing but a variable.
        bool needsVariables = false;
    };

    NativeArguments(CodeUnit& unit, Rules rules) : unit_(unit), rules_(rules) {}
    ~NativeArguments();

    /// False after raising.
    bool PushNative(const KV_Arg& parameter, KV_Value& value);

private:
    struct Buffer {
        KV_Value* copy;
        KV_Value* original;
    };

    KV_Value* Adapt(const KV_Arg& parameter, KV_Value& value);
    KV_Value& PushCopy(KV_Value& value, TypeMask type);
    void* AddressOf(KV_Value& value, TypeMask type);

    CodeUnit& unit_;
    Rules rules_;
    std::vector<std::unique_ptr<KV_Ansivalue>> ansiCopies_;
    /// Fixed-length strings, which travel as ordinary ones.
    std::vector<Buffer> buffers_;
};

} // namespace kvb
