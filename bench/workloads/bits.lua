local function scramble(x, k)
    x = x ~ ((x & 0x7FFFF) << 11)
    x = x ~ (x >> 7)
    x = (x ~ k) & 0x3FFFFFFF
    return x | ((~x) & 0x10000)
end
local x = 12345
for i = 1, 5000000 do x = scramble(x, i & 0xFFF) end
print(x)
