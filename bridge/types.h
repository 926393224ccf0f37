// The types that the stand-in knows, and their members.
#pragma once

#include "bridge/value.h"

#include <span>

namespace kvb::standin {

enum class MemberKind { Constructor, Method, SharedMethod, Property, SharedProperty, Event };

struct Invocation {
    /// The type through which the member was reached.
    const Type& type;
    const Value& self;
    /// A member assigns to those that it takes by reference.
    std::span<Value> arguments;

    const Value& operator[](size_t index) const { return arguments[index]; }
    bool Has(size_t index) const { return index < arguments.size(); }
    template <class Class>
    Class& Self() const
    {
        return static_cast<Class&>(*self.AsObject());
    }
};

struct Member {
    std::wstring_view name;
    MemberKind kind;
    /// For an event, the type of its delegates; none for a Sub.
    TypeMask result;
    size_t fewestArguments;
    size_t mostArguments;
    Value (*call)(const Invocation&);
    /// Of a property that can be assigned; the value is the only argument.
    void (*assign)(const Invocation&) = nullptr;
    /// Of an event, as a handler declares them.
    std::wstring_view parameters = {};
};

struct Type {
    std::wstring_view fullName;
    TypeMask mask;
    /// None for Object alone.
    TypeMask base = KV_BOX;
    std::span<const Member> (*members)() = nullptr;
    /// Of the values that a VARIANT holds.
    VARTYPE plainType = VT_EMPTY;
    /// The language's own word for the type.
    std::wstring_view keyword = {};

    std::wstring_view Name() const { return fullName.substr(fullName.rfind(L'.') + 1); }
    std::wstring_view LanguageName() const { return keyword.empty() ? Name() : keyword; }
    const Type* Base() const;
    bool DerivesFrom(TypeMask ancestor) const;
    /// Also among those inherited; no name is the constructor.
    const Member* FindMember(std::wstring_view name) const;
};

constexpr TypeMask kSystemException{TypeKind::NetObject, 4};
constexpr TypeMask kApplicationException{TypeKind::NetObject, 5};
constexpr TypeMask kArgumentException{TypeKind::NetObject, 6};
constexpr TypeMask kArithmeticException{TypeKind::NetObject, 7};
constexpr TypeMask kDivideByZeroException{TypeKind::NetObject, 8};
constexpr TypeMask kOverflowException{TypeKind::NetObject, 9};
constexpr TypeMask kIndexOutOfRangeException{TypeKind::NetObject, 10};
constexpr TypeMask kInvalidCastException{TypeKind::NetObject, 11};
constexpr TypeMask kInvalidOperationException{TypeKind::NetObject, 12};
constexpr TypeMask kMissingMemberException{TypeKind::NetObject, 13};
constexpr TypeMask kNullReferenceException{TypeKind::NetObject, 14};
constexpr TypeMask kIOException{TypeKind::NetObject, 15};
constexpr TypeMask kCOMException{TypeKind::NetObject, 16};
constexpr TypeMask kArrayType{TypeKind::NetObject, 17};
constexpr TypeMask kEnumeratorType{TypeKind::NetObject, 18};
constexpr TypeMask kCounterType{TypeKind::NetObject, 19};
constexpr TypeMask kChangedHandler{TypeKind::NetDelegate, 20};

std::span<const Type> AllTypes();
/// Every array is a System.Array. Null for a mask that only the engine knows.
const Type* FindType(TypeMask mask);
/// System.Object for a mask that only the engine knows.
const Type& TypeOf(TypeMask mask);
bool SameName(std::wstring_view left, std::wstring_view right);

/// The bits of an InvokeKind.
constexpr int kInvokeAssign = 0x2;
constexpr int kInvokeThroughType = 0x10;
/// The other bits are those of `IDispatch::Invoke`, and an assigned value is the last argument instead of the first.
constexpr int kInvokeByCallType = 0x8000;

/// Uses a member of `self`, or of the type `declared`.
Value InvokeMember(const Value& self, TypeMask declared, std::wstring_view name, int kind, std::span<Value> arguments);
/// The type of such a use; none when there is no such member.
TypeMask ValidateMember(TypeMask declared, std::wstring_view name, int kind, size_t argumentCount);

std::span<const Member> ObjectMembers();
std::span<const Member> TypeMembers();
std::span<const Member> TimeSpanMembers();
std::span<const Member> ExceptionMembers();
std::span<const Member> StringMembers();
std::span<const Member> ArrayMembers();
std::span<const Member> CounterMembers();
std::span<const Member> DelegateMembers();

/// System.Type
struct TypeObject final : Object {
    explicit TypeObject(const Type& type) : described(type) {}
    const Type& GetType() const override { return TypeOf(KV_NETTYPE); }
    std::wstring ToString() const override { return std::wstring(described.fullName); }

    const Type& described;
};

struct TimeSpan final : Object {
    static constexpr int64_t kMillisecondsPerDay = 86'400'000;

    explicit TimeSpan(int64_t length) : milliseconds(length) {}
    static Value FromDays(double days);
    const Type& GetType() const override { return TypeOf(KV_NETTIMESPAN); }
    std::wstring ToString() const override;
    double Days() const { return static_cast<double>(milliseconds) / kMillisecondsPerDay; }

    const int64_t milliseconds;
};

// What both the members of String and the language's functions do.
std::wstring ToUpper(std::wstring text);
std::wstring ToLower(std::wstring text);
std::wstring_view TrimStart(std::wstring_view text);
std::wstring_view TrimEnd(std::wstring_view text);

} // namespace kvb::standin
