local Scanner = {}
Scanner.__index = Scanner
function Scanner.new() return setmetatable({count = 0}, Scanner) end
function Scanner:nextWord(text, pos)
    while pos <= #text do
        if text:sub(pos, pos) ~= " " then break end
        pos = pos + 1
    end
    local start = pos
    while pos <= #text do
        if text:sub(pos, pos) == " " then break end
        pos = pos + 1
    end
    local word = text:sub(start, pos - 1)
    local found = pos > start
    if found then self.count = self.count + 1 end
    return found, pos, word
end

local s = Scanner.new()
local text = "alpha beta  gamma delta epsilon zeta eta theta iota kappa"
local letters = 0
for i = 1, 25000 do
    local pos, found, word = 1, true, ""
    while true do
        found, pos, word = s:nextWord(text, pos)
        if not found then break end
        letters = letters + #word
    end
end
print(letters .. " " .. s.count)
