// The three languages, and what the platform adds to their rules.
#pragma once

namespace kvb {

/// Hosts see these numbers. The first two are called classic.
enum class Dialect { Legacy, Com, Net };

/// As traces and reports show it.
constexpr const wchar_t* DialectName(Dialect dialect)
{
    return dialect == Dialect::Net ? L"KVB.NET" : dialect == Dialect::Com ? L"KVB-COM" : L"KVBv90";
}

/// That of the thread's selected code unit; `Legacy` when there is none.
Dialect SelectedDialect();

struct PlatformFacts {
    /// VARIANTs can hold 64-bit integers.
    bool int64Variants = true;
    /// VARIANTs and arrays can hold records.
    bool records = true;
};

/// Settled when the first code unit starts.
inline PlatformFacts g_platform;

void DetectPlatformFacts();

} // namespace kvb
