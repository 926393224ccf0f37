// The shape of a procedure's second form, flat register code: its values, instructions, call sites, the pieces of
// its texts and `RegCode`, with what makes and runs it. It works on the same frame as the nodes do: a local is
// addressed by the place of its number inside the frame's storage, so either form may take over from the other at any
// statement. Temporaries follow the locals in the same storage block; constants lie in the code's own table. The
// builder that lowers a body into this code is declared in reg_builder.h.
#pragma once

#include "engine/compiler/regcode/reg_ops.h"

#include "engine/core/operators.h"
#include "engine/core/type_mask.h"
#include "engine/runtime/format/format_value.h"
#include "engine/runtime/format/plain_number.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvb {

class KV_Block;
class CodeUnit;
class KV_;
class KV_Macro;
class KV_OnerrorInstr;
class KV_UserBlock;
class KV_UserBlockHelp;
class LightFrame;
class KV_Value;
class KV_Var;

/// The types that registers hold. A Boolean is kept as a Long that is True (-1) or False (0), an Integer as a Long in
/// its range, a Byte (an element of a Byte array) as a Long in its own. A Char is a text of one character at most, kept
/// as a Long: the character's code, or -1 for "", which only a comparison takes. A Variant register is a VARIANT whose
/// subtype is looked at when it runs. A VariantRef is only an argument: the value of an untyped local, which a
/// parameter by reference aliases.
enum class RegType : uint8_t {
    None,
    Long,
    Double,
    Bool,
    Char,
    Variant,
    Integer,
    Byte,
    Text,
    Pieces,
    Single,
    VariantRef,
    Currency,
    /// The String that a call of a Function has handed back: the BSTR, owned by the register until the instruction
    /// right after the call takes it (TakeText). As an argument for a String by value, the place of the address of
    /// such a BSTR that the statement holds (HoldText), which a light call moves into the parameter's slot.
    HandedText,
    /// Only an argument: the VARIANT of an untyped local given to a String by value, whose text a light call copies
    /// into the parameter's slot; anything else in it the call pushes the operands' way, for the nodes to convert.
    UntypedText
};

/// A Text register is read in place and never owns what it reads: a String local of the frame, at the place of its
/// value, a String parameter by reference, `kTextReference` plus the place of its slot, an element of a String array,
/// `kTextElement` plus the place of its address, or a text constant, `kConstantPlace` plus its index in the code's
/// texts. A Pieces value is the builder's own: the parts of a text that
/// an assignment will join (see reg_texts.h).
inline bool IsTextKind(RegType type) { return type == RegType::Text || type == RegType::Pieces; }

/// Where a register lies: a byte offset into the frame's storage, or into the constants with `kConstantPlace`.
using RegPlace = uint16_t;
inline constexpr RegPlace kConstantPlace = 0x8000;
/// The highest place in a frame's storage that a register may have: an 8-byte number there still ends below the
/// constants.
inline constexpr uint32_t kMaxFramePlace = kConstantPlace - sizeof(double);
/// How many 8-byte slots the code's constants may fill: the last one ends below the top of a place's range.
inline constexpr size_t kMostConstantSlots = (kConstantPlace - sizeof(double)) / sizeof(double);

constexpr bool IsConstant(RegPlace place) { return (place & kConstantPlace) != 0; }
/// The place of the constants' 8-byte slot `slot`.
constexpr RegPlace ConstantPlaceOf(size_t slot)
{
    return static_cast<RegPlace>(kConstantPlace + sizeof(double) * slot);
}
/// Marks a Text register that a parameter's slot points to; the frame's own Strings lie below it.
inline constexpr RegPlace kTextReference = 0x4000;
/// Marks a Text register that reads an element of a String array: the place holds the address of the element's
/// BSTR, which FindTextElement has found. The frame's Strings and the slots of those it points to lie below it.
inline constexpr RegPlace kTextElement = 0x2000;

struct RegValue {
    RegType type = RegType::None;
    RegPlace place = 0;
    /// The type of a constant as the language sees it, which a Variant keeps: an Integer constant is a Long here.
    VARTYPE constantType = VT_EMPTY;
    /// Whether the nodes leave this number in an untyped temporary, as an operator of a postfix list does: their
    /// arithmetic on it then widens where that of typed numbers overflows.
    bool untypedInNodes = false;
    /// For a Double that holds what the nodes' widening arithmetic keeps as a whole number (an Integer, a Long or a
    /// wider one): a bound on its magnitude, 2 to this power, which stays within the whole numbers that a Double holds
    /// exactly. 0 for any other value.
    uint8_t wideBits = 0;
    /// For an Integer that a Function gave back, or that arithmetic made of one and other Integers: the nodes hold it
    /// as an Integer, whatever the expression's declared type, and their arithmetic on it overflows as an Integer's.
    bool integerOfCall = false;

    explicit operator bool() const { return type != RegType::None; }
    bool IsWhole() const { return type == RegType::Long || type == RegType::Bool || type == RegType::Integer; }
};

/// Where the object variable of a call on an instance lies.
enum class RegObjectSlot : uint8_t {
    Frame,     ///< a local: in the frame's storage
    Reference, ///< a parameter by reference: the frame's slot points to the caller's value
    Module,    ///< in the storage of the frame's module or instance
    With,      ///< the object of the innermost With block, which the frame keeps
    Element,   ///< an element of a local array of objects, at the index in the register `Aim::index`
};

/// A bit of the `x` of an instruction that may hand its statement over: the statement is a clause that the previous
/// one of its block has declined, and its node must run as such.
inline constexpr uint8_t kRegAsClause = 1;
/// A bit of the `x` of an instruction that can raise an error: nothing of its statement shows yet when it runs, so
/// that an error there leaves the whole statement to its node, which raises what the nodes raise, in their order.
inline constexpr uint8_t kRetryByNode = 0x10;
/// A bit of the `x` of an instruction for an element of an array of one dimension, or of a ToInteger, after something
/// of its statement has shown: an element that is not there, or a number beyond an Integer, raises what the nodes raise
/// for it, where it would hand the statement over.
inline constexpr uint8_t kRegRaisesItself = 0x40;
/// The `x` of the JumpBack that follows a Next: the nodes' Next enters its loop's head and begins the next pass there,
/// so that the head counts as run and the body comes next.
inline constexpr uint8_t kRegEntersHead = 1;
/// A bit of the `x` of LoadHeldNumber and StoreHeldNumber: the record's bytes lie in the frame, at the place `c`.
inline constexpr uint8_t kHeldInFrame = 2;
/// Bits of the `x` of CopyRecord: the record copied into, or the one copied from, lies in the frame.
inline constexpr uint8_t kRecordToFrame = 2;
inline constexpr uint8_t kRecordFromFrame = 4;

/// Three 16-bit places keep every frame of up to 32 KB in one shape; a jump's target is the place `a`.
struct RegInstr {
    RegOp op;
    /// For a conditional jump: the truth for which it does not jump.
    uint8_t x = 0;
    /// The operator, the call site or the loop's head, by the instruction.
    uint16_t n = 0;
    RegPlace a = 0;
    RegPlace b = 0;
    RegPlace c = 0;
};
/// The largest number that an instruction's `n` holds: the most entries that a table it names may have, or a field's
/// offset that it carries.
inline constexpr size_t kMaxInstrNumber = 0xFFFF;

/// A call of a procedure.
struct RegSite {
    KV_UserBlock* procedure = nullptr;
    RegType result = RegType::None;
    uint16_t firstArgument = 0; ///< in `arguments`
    uint16_t argumentCount = 0;
    /// For a call on an instance: the place where FindInstance has left it.
    RegPlace instance = 0;
    /// The statement that makes the call.
    uint16_t statement = 0;
    /// The module whose instance FindInstance looks for.
    const KV_Macro* module = nullptr;
    /// Whether an untyped local goes to a parameter by value, which copies what it holds.
    bool copiesUntypedLocals = false;
    /// Whether the arguments go the operands' way alone, for the nodes to bind: an array parameter, a String by value
    /// or a Function that gives an array has a slot that a call from registers does not make.
    bool byOperands = false;
    /// For such a call whose operands are only texts for Strings by value that cannot be refused, beside numbers: a
    /// light call may make it, joining each text and moving it into its parameter's slot, at the argument's `target`.
    bool placesTexts = false;
    /// For a Function that gives an array, which goes the operands' way: the type of the temporary that takes its
    /// result, which the call leaves on the value stack for StoreArrayResult.
    TypeMask arrayResult;

    /// Whether a call that goes the operands' way leaves a result on the value stack.
    bool LeavesResult() const { return result != RegType::None || arrayResult.IsArray(); }

    /// For a call of a function that a Declare statement names (RegOp::CallDeclared), instead of `procedure`: the
    /// statement's block, which makes the call from the value stack as it does for the nodes.
    KV_Block* declared = nullptr;
};

/// A part of a text that BuildText joins.
enum class RegPieceKind : uint8_t {
    Text,      ///< the Text `text`
    Number,    ///< the digits of the Long at `start`
    Character, ///< the Char at `start`
    Mid,       ///< Mid$(text, start, length), without a length when `length` is kNoLength
    Left,      ///< Left$(text, length)
    Right,     ///< Right$(text, length)
    AnsiCode,  ///< Chr$ of the Long at `start`
    UnitCode,  ///< ChrW$ of the Long at `start`
    Blanks,    ///< Space$ of the Long at `length`
    Repeat,    ///< String$ of the Long at `length`, of the first character of the Text `text`
    Real,      ///< the Double at `start`, as CStr writes it, or as Str$ with kSignPlace
    Replaced,  ///< Replace(text, the Text at `start`, the Text at `length`)
    Hex,       ///< Hex$ of the Long at `start`, or of the Integer there with kIntegerHex
    Formatted, ///< Format of the number at `start`, whose VARTYPE is `from`, by the Text `text`
    Chosen,    ///< IIf of the Long at `start`: the Text `text` when it is not 0, else the Text at `length`
    /// The number or Variant at `start`, whose VARTYPE is `from` (VT_VARIANT for a Variant), as Debug.Print writes it
    Printed,
    Untyped, ///< the Variant at `start` as & joins it
};
inline constexpr RegPlace kNoLength = 0xFFFF;

struct RegPiece {
    RegPieceKind kind = RegPieceKind::Text;
    RegPlace text = 0;
    RegPlace start = 0;
    RegPlace length = kNoLength;
    /// What is done to the piece once it is cut (see reg_pieces.h).
    uint8_t form = 0;
    /// For a replacement: the Long registers of its start and of its count of replacements, or kNoLength for none.
    /// For a formatted number: `from` is its VARTYPE, `limit` may say that its format never fails
    /// (regtexts::kSureFormat), and `length` is the index of its format's tokens in `RegCode::formatTokens`, or
    /// kNoLength for a format that is read at each Format.
    RegPlace from = kNoLength;
    RegPlace limit = kNoLength;
};

/// How an argument goes to a parameter by reference: a copy of the register's number, or the value that the nodes
/// would bind, at the register's place in the frame (a local's own), through a parameter's slot there, in the module's
/// storage, or at the address that the register holds, of a value that the statement has pushed onto the value stack
/// (the reference to an element). An argument of a Declare's call may also be an Operand, `operands[place]`, which
/// the call runs to push its value or reference as the nodes push it.
enum class RegPassing : uint8_t { Copy, Frame, Forward, Module, Pushed, Operand };

struct RegArgument {
    RegValue value;
    /// Where the parameter's number lies in the storage of the procedure called, for a call that places it there,
    /// and where its slot lies, for a reference that a light call binds there (BindsAt); 0 for a copy that a
    /// parameter by reference or an untyped one binds.
    RegPlace target = 0;
    RegPassing passing = RegPassing::Copy;

    /// Binds a reference in the parameter's slot at `slot`; false when that lies beyond the places.
    bool BindsAt(uint32_t slot)
    {
        if (slot > kMaxFramePlace) return false;
        target = static_cast<RegPlace>(slot);
        return true;
    }
};

/// An argument of a Declare's call that its own node pushes, with what its parameter asks of it: the number type of a
/// number parameter (VT_ILLEGAL for any other), which a number of that type by value, or a variable by reference,
/// already has, so that it is left as it is, as the nodes leave it.
struct RegOperand {
    KV_* node;
    VARTYPE numberType;
    bool byValue;
};

/// The bytes of a number of the type in its register: a Double's and a Currency's count are 8, the others 4.
constexpr size_t RegNumberSize(RegType type)
{
    return type == RegType::Double || type == RegType::Currency ? sizeof(double) : sizeof(int32_t);
}

/// Whether a Currency by value is among the arguments: a call that places every argument in a slot of its own type,
/// or binds references beside them, takes one; one that binds untyped values does not, nor a method's that binds
/// references.
inline bool PlacesCurrency(std::span<const RegArgument> arguments)
{
    for (const RegArgument& argument : arguments)
        if (argument.value.type == RegType::Currency && argument.passing == RegPassing::Copy) return true;
    return false;
}

/// The type that a call from registers gives an argument that is the address of a value, for a parameter by
/// reference; the register then holds a `KV_Value*`.
inline constexpr RegType kRegReference = RegType::None;

/// A parameter by reference that the register code reads or passes on: the number that its slot points to must be
/// of the type, a String (VT_BSTR) a String variable's value, and an array (VT_ARRAY with the elements' type) an array
/// variable of such elements, as they are unless the caller was the nodes.
struct RegReference {
    RegPlace slot;
    VARTYPE type;
};

/// An array of records or numbers with one dimension: a local, whose value lies at `place` in the frame, or a variable
/// of `module`, at `place` in its variables.
struct RegArray {
    KV_Macro* module = nullptr;
    uint32_t place = 0;
    /// For an array parameter, whose slot lies at `place`: the type of the elements that the code reads and writes,
    /// which the array that the slot points to must have.
    TypeMask element;
};

/// A stretch of a record that CopyRecord copies: `size` bytes that own nothing, or with a size of 0 a String, whose
/// copy is a new String in the place of the old one.
struct RegCopyPart {
    uint32_t offset = 0;
    uint32_t size = 0;

    bool operator==(const RegCopyPart&) const = default;
};

/// A number field of a record, or a field that is a fixed array of numbers of one dimension, as LoadHeldNumber and
/// StoreHeldNumber reach it in the record's bytes.
struct RegField {
    uint32_t offset = 0;
    /// For an array: its lower bound and its number of elements, beyond which an index hands the statement over.
    bool indexed = false;
    int32_t lower = 0;
    uint32_t count = 1;
    /// Byte, Integer, Bool, Long or Double; a Single moves as a Long's 4 bytes, a Currency's count as a Double's 8.
    RegType element = RegType::Long;
};

/// A record parameter by reference whose fields the code reads through its slot: what the slot points to must be a
/// record of the type, as it is unless the caller was the nodes.
struct RegRecordReference {
    RegPlace slot;
    TypeMask type;
};

/// How a light call hands back its result: 4 bytes, 8 (a Double's or a Currency's count), an Integer's or a Boolean's
/// 16 bits widened to 32, a whole VARIANT, which only a call of an untyped site takes, or the BSTR of a String, moved
/// out of the result's value (RegType::HandedText).
enum class RegResultCopy : uint8_t { Word, Wide, Short, Variant, Text };

/// The code of one procedure, owned by it.
class RegCode {
public:
    std::vector<RegInstr> instructions;
    std::vector<double> constants; ///< 8 bytes each; a Long constant uses the low 4
    std::vector<RegSite> sites;
    std::vector<RegArgument> arguments;
    std::vector<RegArray> arrays;
    /// The bytes of the text constants that Text registers name.
    std::vector<std::string> texts;
    std::vector<RegPiece> pieces;
    /// What the system's formatter has read of the formats of Format pieces, which read it only once.
    std::vector<FormatTokens> formatTokens;
    /// Beside each, the format as digits alone, or empty where it is more.
    std::vector<PlainNumberFormat> plainFormats;
    /// The texts of pieces that instructions read.
    struct Join {
        uint16_t first, count;
    };
    std::vector<Join> joins;
    /// The first instruction of each statement, by its index; the End line's is the Return.
    std::vector<uint16_t> statementStart;
    /// The statement that each instruction belongs to.
    std::vector<uint16_t> statementOf;
    /// Whether an instruction is the first of its statement, where the nodes can take over.
    std::vector<bool> isStart;
    /// Where the temporaries begin in the frame's storage, and how many bytes they take.
    uint32_t tempBase = 0;
    uint32_t tempSize = 0;
    /// The frame pool's class of blocks for a light call's storage of both (FramePool::SizeClassOf), 0 for none.
    uint32_t storageClass = 0;
    /// The index of the End line, the last statement.
    int lastStatement = 0;
    /// The number of a Function's result variable, where a call from registers takes it; for a String (a Text), the
    /// place of its value.
    RegValue result;
    /// How a light call copies that number to the caller's register, worked out once from its type.
    RegResultCopy resultCopy = RegResultCopy::Word;
    /// Whether the code keeps no With block, which only a frame object keeps, so that a call may run without a frame
    /// object until something must see one: a statement that runs by its node makes it then.
    bool selfContained = false;
    /// Whether a call may run without a frame object: all register code, a number or String result that it can hand
    /// back, and locals that need no teardown but for String parameters by reference, which the call binds by address,
    /// and the texts of `textLocals`, which its end releases.
    bool lightCalls = false;
    /// The same for a call of an untyped site (RegOp::CallUntyped), which also takes an untyped result and drops
    /// untyped values that own nothing.
    bool untypedLightCalls = false;
    /// Whether the slots are all Longs and Doubles that need nothing made, so that a call without a frame object
    /// keeps their bare numbers, which become values when the frame object is made.
    bool bareSlots = false;
    /// The 4-byte words of the locals' numbers that such a call sets to zero, worked out once so that the call only
    /// stores; a Double's or a Currency's are two. The parameters' are placed by the caller.
    std::vector<RegPlace> zeroedWords;
    /// For code whose slots are not bare but only numbers, untyped values, untyped parameters by reference and
    /// record parameters by reference, with nothing else to make (`slotsMadeHere`): the values that a call without a
    /// frame object makes itself, by their slots' places. A number or a Variant is the slot's value; a VariantRef is
    /// the empty copy that follows a parameter by reference, whose address the call binds; a record parameter, only
    /// an address that the call binds, is not listed.
    std::vector<RegValue> madeSlots;
    bool slotsMadeHere = false;
    /// Whether a light call, with bare slots, may begin in the run loop that costs less to enter (BeginsCompactly), as
    /// a small procedure's often may.
    bool compactEntry = false;
    /// The same for a call of an untyped site, whose slots are bare or made here: the compact loop then also does
    /// the untyped instructions whose plain Longs it can take as Run's would.
    bool untypedCompactEntry = false;
    std::vector<RegReference> references;
    std::vector<RegRecordReference> recordReferences;
    /// The fields that LoadHeldNumber and StoreHeldNumber name, and the record types that RecordOfWith asks for.
    std::vector<RegField> fields;
    std::vector<TypeMask> recordTypes;
    /// The parts that each CopyRecord copies, by its `n`, of a type whose copy runs no code (CopiesWithoutCode).
    std::vector<std::vector<RegCopyPart>> recordCopies;
    /// The operands whose records BeginWith keeps.
    std::vector<KV_*> withObjects;
    /// The expressions whose values LetByNode stores.
    std::vector<KV_*> nodeSources;
    /// The operands whose fields PushFieldReference pushes.
    std::vector<KV_*> referencedFields;
    /// The arguments of Declares' calls that their own nodes push (RegPassing::Operand).
    std::vector<RegOperand> operands;
    /// The On Error instructions that SetErrorHandler makes the frame's handler.
    std::vector<const KV_OnerrorInstr*> errorHandlers;
    /// Whether every parameter and local that needs teardown is untyped, whose values a call from registers may
    /// release inside the step that makes it.
    bool variantTeardown = false;
    /// Where the VARIANTs lie that such a call's end would tear down, its result's aside, or those of the untyped
    /// locals of code that also has `textLocals`: while they all own nothing, a call without a frame object simply
    /// drops them.
    std::vector<uint32_t> variants;
    /// Whether a typed call without a frame object must look at `variants` before it drops them, which only code with
    /// untyped locals beside its texts asks; every other typed call has nothing untyped to drop.
    bool typedCallsDropVariants = false;
    /// Whether a call without a frame object has more to do at its end than hand its result over: `textLocals` to
    /// release, or `typedCallsDropVariants`.
    bool lightEndWork = false;
    /// The String locals and parameters by value, and local records of numbers and Strings, of code that allows light
    /// calls although they need teardown: a call without a frame object releases their texts at its end, which runs
    /// no code.
    std::vector<KV_Var*> textLocals;
};

enum class RegOutcome {
    Finished,   ///< the body has ended
    Waiting,    ///< the frame must wait on the run stack: a call, a poll or an error
    HandedOver, ///< the nodes go on from the frame's next statement
};

/// Runs the frame's procedure from the frame's next statement on, or from the call that it waited for. `stepwise`
/// finishes only a statement that a call has left halfway, and hands the rest to the nodes.
RegOutcome RunRegCode(const RegCode& code, KV_UserBlockHelp& frame, bool stepwise);
/// Runs a call that has no frame object yet from its first statement.
RegOutcome RunRegCode(const RegCode& code, LightFrame& frame);
/// Whether a light call's run loop for plain numbers, forward jumps and calls (the compact loop) can take the code from
/// its start to its return on some way; it gives anything else to the whole loop.
bool BeginsCompactly(const RegCode& code);

/// Whether the parameters by reference of a frame that the nodes have bound point to numbers and String variables that
/// the code can read; otherwise the frame must keep to its nodes.
bool ReferencesFit(const RegCode& code, std::byte* storage);
/// The type of the number that a parameter by reference stands for, which a call from registers binds it to: Long,
/// Double, Integer or Boolean, or Text for a String, which only a String variable is passed to; None for anything else.
RegType ReferencedParameterType(const KV_Var& parameter);
/// Whether the variable is a String parameter by reference whose slot the register code reads through.
bool IsTextReference(const KV_Var& variable);

/// Null when some statement is beyond what the register code does, or the switch keeps everything in the node form.
std::unique_ptr<RegCode> MakeRegCode(CodeUnit& unit, KV_UserBlock& procedure);

/// Where the number lies inside the value of a variable that holds nothing but a Long or a Double.
uint32_t RegNumberOffset(RegType type);
/// The register of a slot's number of the type, as a call places an argument by value there: a Long, a Double, or a
/// Currency's count, which is a value of the frame's own, never a bare number, and moves as a Double's 8 bytes do;
/// None for anything else.
RegType RegTypeOfSlot(VARTYPE type);
/// Integer, Bool or Byte for a parameter by value of that type, whose slot is a value of its own, made with the
/// frame, which a call writes the number into in its own width; None for any other.
RegType NarrowParameterType(const KV_Var& parameter);
/// Where the number lies inside the value of such a parameter.
uint32_t NarrowNumberOffset(RegType type);

/// Whether `KVB_NODE_FORM=1` was set when the process started.
bool NodeFormOnly();
void ReadNodeFormSwitch();

} // namespace kvb
