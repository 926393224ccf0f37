local function fill(a, n, seed)
    for i = 1, n do
        seed = (seed * 1103 + 12345) % 65536
        a[i] = seed / 7.0
    end
end
local function round_even(v)
    local f = math.floor(v)
    local d = v - f
    if d > 0.5 then return f + 1 elseif d < 0.5 then return f end
    if f % 2 == 0 then return f else return f + 1 end
end
local function sort(a, n)
    for i = 2, n do
        local v = a[i]
        local j = i - 1
        while j >= 1 do
            if a[j] <= v then break end
            a[j + 1] = a[j]
            j = j - 1
        end
        a[j + 1] = v
    end
end
local function checksum(a, n)
    local total = 0
    for i = n, 1, -1 do total = (total * 31 + round_even(a[i])) % 1000003 end
    return total
end
local a, total = {}, 0
for pass = 1, 20 do
    fill(a, 1500, pass)
    sort(a, 1500)
    total = (total + checksum(a, 1500)) % 1000003
end
print(total)
