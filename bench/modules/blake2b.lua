-- BLAKE2b-512 of a long text of letters, in Lua's 64-bit integers, which wrap as the algorithm's words do.
local letters = 300000

local abc_digest = "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1" ..
                   "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"

local IV = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
}

local SIGMA = {
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    { 14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3 },
    { 11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4 },
    { 7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8 },
    { 9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13 },
    { 2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9 },
    { 12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11 },
    { 13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10 },
    { 6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5 },
    { 10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0 },
}

local function rotr(x, n)
    return (x >> n) | (x << (64 - n))
end

local v, m = {}, {}

local function G(a, b, c, d, x, y)
    v[a] = v[a] + v[b] + m[x]
    v[d] = rotr(v[d] ~ v[a], 32)
    v[c] = v[c] + v[d]
    v[b] = rotr(v[b] ~ v[c], 24)
    v[a] = v[a] + v[b] + m[y]
    v[d] = rotr(v[d] ~ v[a], 16)
    v[c] = v[c] + v[d]
    v[b] = rotr(v[b] ~ v[c], 63)
end

-- Mixes the block of 128 bytes at `at` into h; count is the number of bytes hashed so far, this block's included.
local function compress(h, block, at, count, last)
    for i = 0, 15 do m[i] = string.unpack("<i8", block, at + 8 * i) end
    for i = 0, 7 do v[i], v[i + 8] = h[i + 1], IV[i + 1] end
    v[12] = v[12] ~ count
    if last then v[14] = ~v[14] end
    for r = 0, 11 do
        local s = SIGMA[r % 10 + 1]
        G(0, 4, 8, 12, s[1], s[2])
        G(1, 5, 9, 13, s[3], s[4])
        G(2, 6, 10, 14, s[5], s[6])
        G(3, 7, 11, 15, s[7], s[8])
        G(0, 5, 10, 15, s[9], s[10])
        G(1, 6, 11, 12, s[11], s[12])
        G(2, 7, 8, 13, s[13], s[14])
        G(3, 4, 9, 14, s[15], s[16])
    end
    for i = 0, 7 do h[i + 1] = h[i + 1] ~ v[i] ~ v[i + 8] end
end

local function blake2b(text)
    local h = {}
    for i = 1, 8 do h[i] = IV[i] end
    h[1] = h[1] ~ 0x01010040
    local n = #text
    -- The last block, full or not, is compressed as the last; an empty text is one block of zeros.
    local blocks = math.max(1, (n + 127) // 128)
    text = text .. string.rep("\0", blocks * 128 - n)
    for k = 1, blocks - 1 do compress(h, text, 128 * (k - 1) + 1, 128 * k, false) end
    compress(h, text, 128 * (blocks - 1) + 1, n, true)
    local out = {}
    for i = 1, 8 do out[i] = string.pack("<i8", h[i]) end
    return (table.concat(out):gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

print('blake2b of "abc": ' .. (blake2b("abc") == abc_digest and "the known digest" or "a wrong digest"))
local parts = {}
for i = 0, letters - 1 do parts[#parts + 1] = string.char(97 + i % 26) end
print("blake2b of " .. letters .. " letters: " .. blake2b(table.concat(parts)))
