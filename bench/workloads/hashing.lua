local function mix(h, k)
    k = (k ~ (k // 65536)) & 0x7FFFFFFF
    h = (h ~ k) & 0xFFFFF
    return (h * 31 + 7) & 0x7FFFFFF
end
local h = 17
for i = 1, 5000000 do h = mix(h, (i & 65535) * 2654 + 11) end
print(h)
