local function round_even(v)
    local f = math.floor(v)
    local d = v - f
    if d > 0.5 then return f + 1 elseif d < 0.5 then return f end
    if f % 2 == 0 then return f else return f + 1 end
end
local function fix(v) if v >= 0 then return math.floor(v) else return math.ceil(v) end end
local function sgn(v) if v > 0 then return 1 elseif v < 0 then return -1 else return 0 end end
local hits, s = 0, 0.0
for i = 1, 300000 do
    local x = i / 1000.0
    local y = math.sqrt(x) + math.abs(math.sin(x)) - math.floor(x / 3.0) + fix(-x / 7.0)
    if y > 2.5 then hits = hits + 1 end
    s = s + math.exp(-x / 100.0) * math.cos(x) + math.atan(x) + math.log(x + 1.0) + sgn(y - 1.0)
    local n = round_even(x) % 100
    hits = hits + math.fmod(round_even(y * 10.0), 3) + n
end
local x = 1.0
while x < 1000000.0 do
    x = x * 1.0001 + 0.5
    hits = hits + 1
end
print(hits .. " " .. round_even(s))
