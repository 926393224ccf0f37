-- CRC-32 of texts, by the usual table of 256 remainders.
local rounds = 250

local crcTable = {}
for i = 0, 255 do
    local c = i
    for _ = 1, 8 do
        if c & 1 == 1 then c = (c >> 1) ~ 0xEDB88320 else c = c >> 1 end
    end
    crcTable[i] = c
end

local function crc32(text)
    local crc = 0xFFFFFFFF
    for i = 1, #text do
        crc = (crc >> 8) ~ crcTable[(crc ~ string.byte(text, i)) & 0xFF]
    end
    return ~crc & 0xFFFFFFFF
end

local parts = {}
for i = 1, 200 do parts[#parts + 1] = "The quick brown fox jumps over the lazy dog. " .. i .. "\n" end
local text = table.concat(parts)
print(string.format("crc32 of the sentence: %08X", crc32("The quick brown fox jumps over the lazy dog")))
local mixed = 0
for i = 1, rounds do mixed = mixed ~ crc32(text .. i) end
print(string.format("crc32 of %d texts of %d characters, combined: %08X", rounds, #text, mixed))
