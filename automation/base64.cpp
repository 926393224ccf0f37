// Base64, and encryption into Base64.
#include "automation/strings.h"
#include "base/boundary.h"
#include "base/handles.h"

#include <wincrypt.h>

#include <algorithm>
#include <optional>
#include <string>

namespace kvb {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode64(std::string_view bytes)
{
    constexpr size_t kBytesPerLine = 57;
    std::string text;
    for (size_t start = 0; start < bytes.size(); start += 3) {
        const std::string_view group = bytes.substr(start, 3);
        uint32_t bits = 0;
        for (size_t index = 0; index < group.size(); ++index)
            bits |= static_cast<uint8_t>(group[index]) << (16 - 8 * index);
        for (size_t index = 0; index < 4; ++index)
            text += index <= group.size() ? kAlphabet[bits >> (18 - 6 * index) & 63] : '=';
        if (group.size() == 3 && (start + 3) % kBytesPerLine == 0) text += "\r\n";
    }
    return text;
}

std::string Decode64(std::string_view text)
{
    std::string bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text.substr(0, text.find('='))) {
        const size_t sextet = kAlphabet.find(c);
        if (sextet == kAlphabet.npos) continue;
        bits = bits << 6 | sextet;
        bitCount += 6;
        if (bitCount < 8) continue;
        bitCount -= 8;
        bytes += static_cast<char>(bits >> bitCount);
    }
    return bytes;
}

void ReleaseCryptContext(HCRYPTPROV context) { CryptReleaseContext(context, 0); }

using CryptContext = Unique<HCRYPTPROV, ReleaseCryptContext>;
using CryptKey = Unique<HCRYPTKEY, CryptDestroyKey>;
using CryptHash = Unique<HCRYPTHASH, CryptDestroyHash>;

/// Without a password, the data begins with its wrapped session key, and that with its length, high byte first.
constexpr size_t kKeyLengthSize = 4;

BYTE* AsBytes(std::string& data) { return reinterpret_cast<BYTE*>(data.data()); }
const BYTE* AsBytes(std::string_view data) { return reinterpret_cast<const BYTE*>(data.data()); }

CryptContext AcquireCryptContext()
{
    for (const DWORD flags : {DWORD{CRYPT_VERIFYCONTEXT}, DWORD{CRYPT_NEWKEYSET}, DWORD{0}}) {
        HCRYPTPROV context = 0;
        if (CryptAcquireContextW(&context, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, flags))
            return CryptContext(context);
    }
    return {};
}

/// There is no salt, because texts that hosts have stored depend on the key staying the same.
CryptKey DeriveKey(const CryptContext& context, std::string_view password)
{
    CryptHash hash;
    CryptKey key;
    if (CryptCreateHash(context.Get(), CALG_MD5, 0, 0, hash.Put()) &&
        CryptHashData(hash.Get(), AsBytes(password), password.size(), 0))
        CryptDeriveKey(context.Get(), CALG_RC4, hash.Get(), CRYPT_EXPORTABLE, key.Put());
    return key;
}

/// A random key, which is written to `header` wrapped in the user's own key.
CryptKey MakeSessionKey(const CryptContext& context, std::string& header)
{
    CryptKey key, userKey;
    DWORD size = 0;
    if (!CryptGenKey(context.Get(), CALG_RC4, CRYPT_EXPORTABLE, key.Put())) return {};
    if (!CryptGetUserKey(context.Get(), AT_KEYEXCHANGE, userKey.Put()) &&
        !CryptGetUserKey(context.Get(), AT_SIGNATURE, userKey.Put()))
        return {};
    if (!CryptExportKey(key.Get(), userKey.Get(), SIMPLEBLOB, 0, nullptr, &size)) return {};
    header.resize(kKeyLengthSize + size);
    if (!CryptExportKey(key.Get(), userKey.Get(), SIMPLEBLOB, 0, AsBytes(header) + kKeyLengthSize, &size)) return {};
    header.resize(kKeyLengthSize + size);
    const uint32_t length = __builtin_bswap32(size);
    memcpy(header.data(), &length, kKeyLengthSize);
    return key;
}

/// Takes the wrapped key off the front of `data`.
CryptKey TakeSessionKey(const CryptContext& context, std::string& data)
{
    uint32_t length = 0;
    if (data.size() < kKeyLengthSize) return {};
    memcpy(&length, data.data(), kKeyLengthSize);
    length = __builtin_bswap32(length);
    CryptKey key;
    if (length > data.size() - kKeyLengthSize ||
        !CryptImportKey(context.Get(), AsBytes(data) + kKeyLengthSize, length, 0, 0, key.Put()))
        return {};
    data.erase(0, kKeyLengthSize + length);
    return key;
}

// RC4 keeps the length of the data, so both directions work in place.

std::optional<std::string> Encrypt64(std::string_view password, std::string data)
{
    const CryptContext context = AcquireCryptContext();
    if (!context) return {};
    std::string header;
    const CryptKey key = password.empty() ? MakeSessionKey(context, header) : DeriveKey(context, password);
    DWORD size = data.size();
    if (!key || (size != 0 && !CryptEncrypt(key.Get(), 0, TRUE, 0, AsBytes(data), &size, size))) return {};
    return Encode64(header + data);
}

std::optional<std::string> Decrypt64(std::string_view password, std::string text)
{
    const CryptContext context = AcquireCryptContext();
    if (!context || text.empty()) return {};
    std::string data = Decode64(text);
    const CryptKey key = password.empty() ? TakeSessionKey(context, data) : DeriveKey(context, password);
    DWORD size = data.size();
    if (!key || (size != 0 && !CryptDecrypt(key.Get(), 0, TRUE, 0, AsBytes(data), &size))) return {};
    return data;
}

bool ApplyCipher(decltype(Encrypt64) cipher, const char* password, BSTR input, BSTR* output)
{
    if (!output) return false;
    *output = Boundary(nullptr, [&] {
        const auto result = cipher(password ? password : "", std::string(BstrBytes(input)));
        return result ? Bstr::FromBytes(*result).Detach() : nullptr;
    });
    return *output != nullptr;
}

} // namespace

KVB_API(BSTR) OA_Encode64(BSTR bytes)
{
    return Boundary(nullptr, [&] { return Bstr::FromBytes(Encode64(BstrBytes(bytes))).Detach(); });
}

KVB_API(BSTR) OA_Decode64(BSTR text)
{
    return Boundary(nullptr, [&] { return Bstr::FromBytes(Decode64(BstrBytes(text))).Detach(); });
}

KVB_API(BOOL) OA_Encrypt64(LPCSTR password, BSTR bytes, BSTR* text)
{
    return ApplyCipher(Encrypt64, password, bytes, text);
}

KVB_API(BOOL) OA_Decrypt64(LPCSTR password, BSTR text, BSTR* bytes)
{
    return ApplyCipher(Decrypt64, password, text, bytes);
}

KVB_API(BOOL) OA_Coder64(int mode, LPCWSTR password, LPCWSTR input, BSTR* output)
{
    if (!output) return FALSE;
    const Bstr key = ToAnsi(password), bytes = ToAnsi(input);
    BSTR result = nullptr;
    switch (mode) {
    case OA_DECODE64: result = OA_Decode64(bytes.Get()); break;
    case OA_DECRYPT64: OA_Decrypt64(key.Bytes().data(), bytes.Get(), &result); break;
    case OA_ENCODE64: result = OA_Encode64(bytes.Get()); break;
    case OA_ENCRYPT64: OA_Encrypt64(key.Bytes().data(), bytes.Get(), &result); break;
    }
    *output = OA_2BSTRW(result);
    return *output != nullptr;
}

} // namespace kvb
