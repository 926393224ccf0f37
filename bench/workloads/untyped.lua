local function mix(a, b)
    return (a * 31 + b) % 65521
end

local s = 0
for i = 1, 5000000 do
    local t = mix(s, i)
    if t > 30000 then s = t - 30000 else s = t end
end
print(s)
