-- MD5 of a long text of letters, with Lua's 64-bit integers masked to 32 bits.
local letters = 1000000

local T = {}
for i = 0, 63 do T[i] = math.floor(math.abs(math.sin(i + 1)) * 2^32) & 0xFFFFFFFF end
local S = { [0] = 7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21 }

local function rotl(x, n)
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF
end

local function transform(h, block, at)
    local X = {}
    for k = 0, 15 do
        local p = at + 4 * k
        local b0, b1, b2, b3 = string.byte(block, p, p + 3)
        X[k] = b0 | (b1 << 8) | (b2 << 16) | (b3 << 24)
    end
    local a, b, c, d = h[1], h[2], h[3], h[4]
    for i = 0, 63 do
        local f, k
        if i < 16 then
            f, k = (b & c) | (~b & d), i
        elseif i < 32 then
            f, k = (b & d) | (c & ~d), (5 * i + 1) & 15
        elseif i < 48 then
            f, k = b ~ c ~ d, (3 * i + 5) & 15
        else
            f, k = c ~ (b | ~d), (7 * i) & 15
        end
        local s = S[(i >> 4) * 4 + (i & 3)]
        f = (a + (f & 0xFFFFFFFF) + X[k] + T[i]) & 0xFFFFFFFF
        a, d, c, b = d, c, b, (b + rotl(f, s)) & 0xFFFFFFFF
    end
    h[1] = (h[1] + a) & 0xFFFFFFFF
    h[2] = (h[2] + b) & 0xFFFFFFFF
    h[3] = (h[3] + c) & 0xFFFFFFFF
    h[4] = (h[4] + d) & 0xFFFFFFFF
end

local function md5(text)
    local h = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476 }
    local n = #text
    local pad = 64 - ((n + 8) % 64) + 8
    text = text .. "\128" .. string.rep("\0", pad - 9) .. string.pack("<I8", n * 8)
    for at = 1, #text, 64 do transform(h, text, at) end
    local out = {}
    for i = 1, 4 do
        local w = h[i]
        for k = 0, 3 do out[#out + 1] = string.format("%02x", (w >> (8 * k)) & 255) end
    end
    return table.concat(out)
end

local parts = {}
for i = 0, letters - 1 do parts[#parts + 1] = string.char(97 + i % 26) end
print("md5 of " .. letters .. " letters: " .. md5(table.concat(parts)))
