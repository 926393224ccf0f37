-- Methods and properties called on instances kept in a table: exact amounts in ten-thousandths, a string field.
local Tally = {}
Tally.__index = Tally
function Tally.new() return setmetatable({name = "", amount = 0, hits = 0}, Tally) end
function Tally:add(value) self.amount = self.amount + value; self.hits = self.hits + 1 end
function Tally:total() return self.amount end
function Tally:count() return self.hits end
function Tally:share(parts)
    -- a quotient rounded half to even, as a Currency division stores it
    local q = self.amount / parts
    local f = math.floor(q)
    local r = q - f
    if r > 0.5 or (r == 0.5 and f % 2 == 1) then f = f + 1 end
    return math.tointeger(f)
end
function Tally:label(prefix) local t = prefix .. self.name:sub(1, 2); return t end

local function tag(s, n) local t = s .. tostring(n); return t end

local function money(count)
    local sign = count < 0 and "-" or ""
    count = math.abs(count)
    local whole, part = count // 10000, count % 10000
    if part == 0 then return sign .. whole end
    return sign .. whole .. "." .. (string.format("%04d", part):gsub("0+$", ""))
end

local bs = {}
for i = 0, 15 do bs[i] = Tally.new(); bs[i].name = "t" .. i end
local grand, letters, s = 0, 0, ""
for i = 1, 1000000 do
    local k = i & 15
    local b = bs[k]
    b:add((i % 100) * 2500)
    bs[i & 7]:add(10000)
    if bs[k]:count() % 64 == 0 then grand = grand + bs[k]:total() - b:share(4) end
    letters = letters + #bs[i & 3].name
    if i & 1023 == 0 then
        s = tag(b:label("n"), i)
        bs[k].name = string.gsub(s .. "-x", "n", "m", 1)
    end
end
print(money(grand) .. " " .. letters .. " " .. bs[0].name .. " " .. money(bs[3]:total()))
