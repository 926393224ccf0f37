local function blend(a, b, limit)
    local t = (a * 7 + b) % 1009
    if t > limit then t = t - limit // 2 end
    return t
end

local v = {}
for i = 0, 255 do v[i] = i * 3 end
local acc = 0
for j = 1, 10000 do
    for i = 0, 255 do
        local k = v[i]
        k = blend(k, j, acc % 500)
        v[i] = k
        if k >= 512 then acc = (acc + k // 4) % 100003 else acc = (acc + k) % 100003 end
    end
end
print(acc)
