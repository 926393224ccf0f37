local Accumulator = {}
Accumulator.__index = Accumulator
function Accumulator.new() return setmetatable({total = 0, step = 0}, Accumulator) end
function Accumulator:add(n) self.total = self.total + n * self.step end
function Accumulator:getIncrement() return self.step end
function Accumulator:setIncrement(value) self.step = value end

local a = Accumulator.new()
a:setIncrement(1)
for i = 1, 4000000 do
    a:add(i & 7)
    if i & 1023 == 0 then a:setIncrement(a:getIncrement() % 3 + 1) end
end
print(a.total)
