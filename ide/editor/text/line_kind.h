// The kind of a source line, from its leading words only: what the editor needs to find procedures, blocks,
// declarations and header directives while the user types.
#pragma once

#include <cstdint>

namespace kvb::ide {

/// Statement kind in the low bits, and flag bits above. 0 means nothing the editor tracks.
using LineKind = std::uint16_t;

namespace line_kind {

// ---- flag bits ----
inline constexpr LineKind kStatementMask = 0x03FF;
/// Within the statement kind: a procedure-like declaration.
inline constexpr LineKind kProcedureLevel = 0x0080;
/// Within the statement kind: Enum, Structure, Type, Delegate.
inline constexpr LineKind kRecordBlock = 0x0100;
/// Within the statement kind: Class, Interface, Module.
inline constexpr LineKind kClassBlock = 0x0200;
inline constexpr LineKind kClosesBlock = 0x0400;
inline constexpr LineKind kOpensBlock = 0x0800;
/// Case, Else, ElseIf, Catch, Finally.
inline constexpr LineKind kClause = 0x1000;
/// Visible outside the module.
inline constexpr LineKind kPublic = 0x2000;
/// Dim and its kin, Const, For, Using, Catch, procedure headers.
inline constexpr LineKind kDeclaring = 0x4000;
/// May declare a typed name: declaring statements and lines with " As ".
inline constexpr LineKind kTyped = 0x8000;
/// A line whose kind is not known yet.
inline constexpr LineKind kUnclassified = 0xFFFF;

// ---- statement kinds ----
inline constexpr LineKind kDoLoop = 0x01;
inline constexpr LineKind kIf = 0x02;
inline constexpr LineKind kForNext = 0x03;
inline constexpr LineKind kSelect = 0x04;
inline constexpr LineKind kTry = 0x05;
inline constexpr LineKind kUsing = 0x06;
inline constexpr LineKind kWhile = 0x07;
inline constexpr LineKind kWith = 0x08;
inline constexpr LineKind kGetAccessor = 0x14;
inline constexpr LineKind kSetAccessor = 0x15;
inline constexpr LineKind kCase = 0x16;
inline constexpr LineKind kElse = 0x17;
inline constexpr LineKind kElseIf = 0x18;
inline constexpr LineKind kCatch = 0x19;
inline constexpr LineKind kFinally = 0x1A;
/// '#Reference.
inline constexpr LineKind kReferenceDirective = 0x43;
/// '#HelpFile, '#Language and '#Uses.
inline constexpr LineKind kHeaderDirective = 0x44;
inline constexpr LineKind kImports = 0x45;
inline constexpr LineKind kAttribute = 0x46;
inline constexpr LineKind kFunction = kProcedureLevel | 0x0F;
inline constexpr LineKind kProperty = kProcedureLevel | 0x10;
inline constexpr LineKind kReadOnlyProperty = kProcedureLevel | 0x11;
inline constexpr LineKind kSub = kProcedureLevel | 0x12;
inline constexpr LineKind kWriteOnlyProperty = kProcedureLevel | 0x13;
inline constexpr LineKind kDeclare = kProcedureLevel | 0x40;
inline constexpr LineKind kEvent = kProcedureLevel | 0x42;
inline constexpr LineKind kEnum = kRecordBlock | 0x09;
inline constexpr LineKind kStructure = kRecordBlock | 0x0A;
inline constexpr LineKind kType = kRecordBlock | 0x0B;
inline constexpr LineKind kDelegate = kRecordBlock | 0x41;
inline constexpr LineKind kClass = kClassBlock | 0x0C;
inline constexpr LineKind kInterface = kClassBlock | 0x0D;
inline constexpr LineKind kModule = kClassBlock | 0x0E;

// ---- whole kinds that callers test for ----
/// Dim, Global, ReDim, Static and Const lines.
inline constexpr LineKind kVariableDeclaration = kDeclaring | kTyped;
/// A Public or Friend line that declares nothing else.
inline constexpr LineKind kPublicDeclaration = kTyped | kPublic;

inline constexpr LineKind StatementOf(LineKind kind) { return kind & kStatementMask; }
/// The header of a Sub, Function or Property that opens a body (a Declare, Event or Delegate line does not).
inline constexpr bool IsProcedureHeader(LineKind kind)
{
    return (kind & (kOpensBlock | kClosesBlock | kProcedureLevel)) == (kOpensBlock | kProcedureLevel);
}
/// End Sub, End Function, End Property; also a Declare, Event or Delegate line, which opens and closes at once.
inline constexpr bool IsProcedureEnd(LineKind kind)
{
    return (kind & (kClosesBlock | kProcedureLevel)) == (kClosesBlock | kProcedureLevel);
}

} // namespace line_kind

/// The language numbers of a sheet, as the code unit names them.
enum class Dialect : int { kUnknown = -1, kClassic = 0, kCom = 1, kNet = 2 };

/// The kind of one line; it may run on into CR LF and the following lines, which are not looked at.
LineKind ClassifyLine(const wchar_t* text);

/// A cached kind as a sheet of that language reads it: the .NET-only statements count as nothing elsewhere, and
/// Type counts as nothing in .NET.
LineKind KindForDialect(LineKind kind, Dialect dialect);

} // namespace kvb::ide
