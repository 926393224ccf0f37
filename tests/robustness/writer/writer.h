// What the areas of the random program writer share: the kinds of value, the procedures written so far, and the one
// Writer whose members, each area's in a file of its own, append the program's lines to one text.
#pragma once

#include "tests/robustness/program_writer.h"

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test::writer {

enum class Kind { Integer, Long, Double, Currency, Decimal, String };
constexpr Kind kKinds[] = {Kind::Integer, Kind::Long, Kind::Double, Kind::Currency, Kind::Decimal, Kind::String};

inline const char* TypeName(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return "Integer";
    case Kind::Long: return "Long";
    case Kind::Double: return "Double";
    case Kind::Currency: return "Currency";
    case Kind::Decimal: return "Variant"; // holding a Decimal, for the classic dialects have no Decimal variables
    case Kind::String: return "String";
    }
    return "Variant";
}

/// A piece of an expression. Constant pieces are computed while compiling, where an error would stop the compiler,
/// so no operator or conversion that can fail is given constants alone.
struct Code {
    std::string text;
    bool constant = false;
};

/// Statements that one call of a procedure may run at most, and the whole program.
constexpr long kProcedureBudget = 3000;
constexpr long kMainBudget = 40000;
constexpr int kMostSelfCalls = 2;
constexpr int kDeepestDepth = 3;

struct Parameter {
    enum class Form { ByValue, ByReference, Array, Record };
    Form form;
    Kind kind; ///< of a scalar
    std::string name;
};

struct Procedure {
    std::string name;
    std::vector<Parameter> parameters; ///< after `depth`, which bounds the recursion
    bool isFunction = false;
    Kind result = Kind::Long;
    bool numeric = false; ///< of plain Long and Double numbers only, and Strings when `texts`
    bool texts = false;
    int deepest = kDeepestDepth; ///< the largest depth that callers pass, a mask: larger for the fixed recursions
    long cost = 0;               ///< roughly the most statements that one call runs
};

/// An array of numbers that the procedure Elements reads and writes.
struct NumberArray {
    const char* name;
    int lower; ///< of an index that is in range
};

class Writer {
public:
    explicit Writer(uint32_t seed) : random_(seed) {}

    TypedProgram Write();

private:
    // Chances
    int Below(int limit) { return static_cast<int>(random_() % static_cast<unsigned>(limit)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T>
    T Pick(std::initializer_list<T> items)
    {
        return items.begin()[Below(static_cast<int>(items.size()))];
    }
    Kind AnyKind()
    {
        return numeric_ ? Plain({Kind::Long, Kind::Double, Kind::String}) : kKinds[Below(std::size(kKinds))];
    }
    Kind NumberKind() { return numeric_ ? Plain({Kind::Long, Kind::Double}) : kKinds[Below(std::size(kKinds) - 1)]; }

    /// One of `kinds`, and in a procedure of plain numbers only a Long or a Double, or a String where it allows them.
    Kind Plain(std::initializer_list<Kind> kinds)
    {
        if (!numeric_) return Pick(kinds);
        std::vector<Kind> plain;
        for (const Kind kind : kinds)
            if (kind == Kind::Long || kind == Kind::Double || (kind == Kind::String && texts_)) plain.push_back(kind);
        return plain.empty() ? Kind::Long : plain[Below(plain.size())];
    }

    void Line(const std::string& text) { out_ += std::string(4 * indent_, ' ') + text + "\r\n"; }

    // The program, its procedures, their locals and parameters (program.cpp)
    void Header();
    void BeginScope();
    void DeclareLocals(bool withArrays);
    void InitialiseRecord(const std::string& name);
    Parameter MakeParameter(int index);
    static std::string Declaration(const Parameter& parameter);
    void WriteProcedure(int index);
    void WriteMain();

    // Literals, what may be read, and number expressions (numbers.cpp)
    Code Literal(Kind kind);
    std::string Index();
    Code Variable(Kind kind);
    std::string Assignable(Kind kind);
    Code Leaf(Kind kind);
    Code NotConstant(Kind kind, int depth);
    Code Binary(Code left, const std::string& op, Code right, Kind rightKind);
    Code Call(const char* function, const Code& argument);
    Code Expression(Kind kind, int depth);
    Code MinusOfCall(Kind kind, int depth);
    Code ComparisonAsNumber(int depth);
    Code IntegerExpression(int depth);
    Code LongExpression(int depth);
    Code DoubleExpression(int depth);
    Code CurrencyExpression(int depth);
    Code DecimalExpression(int depth);

    // Texts (strings.cpp)
    std::string ChangerPart();
    Code StringExpression(int depth);
    Code EdgeArgument(int depth);
    std::string CharacterTest();
    void Capped(const std::string& text);
    void AppendWithCode();
    void OverwriteText();
    void WriteTextAliases();
    void WriteTextRelay();
    void WriteTextLocals();
    void WriteTextBlank();

    // Statements, blocks, loops and conditions (statements.cpp)
    std::string Condition(int depth);
    void ErrorCheck();
    void Assign(const std::string& target, Kind kind);
    void Print();
    void Block(int count);
    void Loop(int most, const std::function<void()>& body);
    void ForLoop();
    void EdgeForLoop();
    void DoLoop();
    void FlagStatement();
    void IfBlock();
    void SelectBlock();
    void SelectOverVariable();
    void WithBlock();
    /// A whole record copied over another: locals, parameters, the module's and elements of arrays of records.
    void RecordCopy();
    /// An element of an array of records, by a constant, a variable that may be past the end, or an expression.
    std::string RecordInArray();
    void Statement();

    // Calls, and the fixed procedures that recursion and references go through (calls.cpp)
    bool Affords(const Procedure& callee) const;
    bool Callable(const Procedure& callee) const;
    std::string Argument(const Parameter& parameter);
    std::string CallText(const Procedure& callee, const std::string& depth, bool statement = false);
    std::string DepthArgument(const Procedure& callee);
    std::string Marked(const std::string& value, int percent = 40);
    Code CallIn(Kind kind);
    void CallStatement();
    void SelfCall();
    void WriteMark();
    void WriteWalk();
    void WriteClimb();
    void WriteAliases();

    // The class and the calls of its members (instances.cpp)
    std::string Changer();
    std::string ChangerMembers();
    std::string ChangerOwnMembers();
    std::string InstanceName();
    void MemberStatement();
    void InstanceStatement();

    // Elements of arrays and fields of records (arrays.cpp)
    Code Element(Kind kind);
    Code RecordElement(Kind kind);
    std::string HeldRecord();
    std::string ElementIndex(const NumberArray& array);
    Code NumberElement(bool booleans = false);
    std::string GridElement();
    Code ElementLeaf();
    Code ElementExpression(int depth);
    std::string ElementCondition();
    void ElementStatement();
    void WholeArrayStatement();
    void DeclaredCall();
    void WriteElements();

    // Untyped code and the untyped procedures it calls (untyped.cpp)
    std::string UntypedLiteral();
    Code UntypedOperand();
    Code UntypedExpression(int depth);
    std::string UntypedCondition();
    void UntypedStatement();
    void UntypedErrorCheck();
    void ForEachLoop();
    void WriteUntyped();
    std::string CalleeExpression(std::initializer_list<const char*> names, int depth);
    void WriteUntypedCallees();
    void UntypedCall();

    std::mt19937 random_; ///< the standard fixes its sequence, so a seed means the same program everywhere
    std::string out_;
    int indent_ = 0;
    std::vector<Procedure> procedures_;

    // The procedure being written
    const Procedure* self_ = nullptr;
    std::vector<std::pair<std::string, Kind>> variables_; ///< the scalars that may be assigned
    std::vector<std::string> longArrays_, records_, recordArrays_;
    std::vector<std::string> counters_; ///< of the loops around the statement, which only their loops change
    bool trapsErrors_ = false;
    bool numeric_ = false;       ///< plain Long and Double numbers only
    bool texts_ = false;         ///< and Strings
    bool localInstance_ = false; ///< Main's own instance, kc
    long cost_ = 0, multiplier_ = 1, budget_ = 0;
    int withDepth_ = 0; ///< of the With blocks around the statement, whose record a field may name by its dot alone
    int selfCalls_ = 0, nesting_ = 0, inFor_ = 0, elementDepth_ = 0, callDepth_ = 0, marks_ = 0, labels_ = 0;
};

} // namespace test::writer
