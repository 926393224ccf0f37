local Ledger = {}
Ledger.__index = Ledger
function Ledger.new() return setmetatable({count = 0, total = 0.0}, Ledger) end
function Ledger:post(amount, balance, entries)
    self.total = self.total + amount
    self.count = self.count + 1
    return balance + amount, entries + 1
end
function Ledger:width(low, high) return high - low end
function Ledger:spread(value, low, high)
    if value < low then low = value end
    if value > high then high = value end
    return self:width(low, high), low, high
end
function Ledger:mark(value, streak)
    local over = value > 500
    if over then streak = streak + 1 else streak = 0 end
    return over, streak
end

local book = Ledger.new()
local balance, entries, low, high, widths, over, streak, longest = 0.0, 0, 1000, 0, 0, false, 0, 0
for i = 1, 900000 do
    local amount = (i % 10) - 4.5
    balance, entries = book:post(amount, balance, entries)
    local w
    w, low, high = book:spread((i * 7) % 1000, low, high)
    widths = widths + w % 7
    over, streak = book:mark((i * 13) % 1000, streak)
    if streak > longest then longest = streak end
end
print(string.format("%.14g", balance) .. " " .. entries .. " " .. widths .. " " .. longest .. " " .. book.count)
