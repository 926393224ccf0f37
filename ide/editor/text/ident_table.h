// Read-only word tables that answer how a word was first spelled, and the type texts of untyped declarations.
#pragma once

#include "ide/editor/text/line_kind.h"
#include "ide/editor/text/string_builder.h"

#include <cstdint>

namespace kvb::ide {

/// The hash of the identifier at the start of an upper-case text (a leading '.' counts, so that member entries are
/// found); `length` receives the units hashed, 0 when no identifier starts there.
std::uint32_t HashIdentifier(const wchar_t* text, int* length);

/// A case-insensitive open-addressing table built once from blank-separated words. Only words followed by a blank
/// count; of words that differ only in case, the first spelling wins.
class IdentTable {
public:
    /// A null text gives an empty table, in which every lookup fails.
    explicit IdentTable(const wchar_t* text);
    IdentTable(const IdentTable&) = delete;
    IdentTable& operator=(const IdentTable&) = delete;
    ~IdentTable() { Free(); }

    void Free();

    int Count() const { return count_; }
    int SlotCount() const { return slots_ ? static_cast<int>(mask_) + 1 : 0; }

    /// The spelling of the word whose upper-case form is the first `length` units of `upper`, or null. No allocation.
    const wchar_t* Find(std::uint32_t hash, const wchar_t* upper, int length) const;
    /// The spelling of the identifier that starts the word; what follows it (a '(' or ".member") is ignored.
    const wchar_t* Lookup(const wchar_t* word) const;
    /// Every word in the order of the source text, each followed by the separator.
    void AppendWords(WStringBuilder& builder, const wchar_t* separator) const;

private:
    /// The first slot to try for a word.
    std::uint32_t FirstSlot(std::uint32_t hash, int length) const;

    int count_ = 0;
    /// The slot count is 2 to this power.
    int bits_ = 0;
    std::uint32_t mask_ = 0;
    /// The source text with every blank made a NUL: the words as written.
    wchar_t* spelledText_ = nullptr;
    /// The same upper-cased, with the NULs at the same places.
    wchar_t* upperText_ = nullptr;
    /// Pointers into upperText_; null for an empty slot.
    const wchar_t** slots_ = nullptr;
    /// The word length of each slot; 0 for an empty slot.
    int* lengths_ = nullptr;
};

/// The type that a declaration without an explicit type gets, as the text written after its name.
enum class TypeCode : int {
    kDefault = 0,
    kNetDefault = 1,
    kBoolean = 2,
    kByte = 3,
    kInteger = 4,
    kLong = 5,
    kSingle = 6,
    kDouble = 7,
    kDate = 8,
    kCurrency = 9,
    kString = 10,
    kObject = 11,
    kVariant = 12,
};

/// " As Variant" and its kin; " As Variant" for a code out of range.
const wchar_t* TypeText(TypeCode code);
/// The type a Def statement word (DefInt, DefStr...) gives, in any case; kDefault for any other word.
TypeCode DefStatementType(const wchar_t* word, int length);
/// The type text of a type-suffix character ('$', '%'...), or null for any other character.
const wchar_t* SuffixTypeText(wchar_t suffix);

/// One default type per (upper-case) character code, from the Def statements of a module.
using DefaultTypes = std::uint16_t[256];

/// The type text of a name from its suffix character, else its first character's Def type, else the default of the
/// sheet's language. The language is the sheet's own field, so one still unknown (-1) gets " As Variant".
const wchar_t* TypeSuffixText(const DefaultTypes& defTypes, Dialect language, wchar_t first, wchar_t suffix);

} // namespace kvb::ide
