local function curve(x)
    return 4.0 / (1.0 + x * x)
end
local steps, sum = 5000000, 0.0
local h = 1.0 / steps
for i = 0, steps - 1 do sum = sum + curve((i + 0.5) * h) end
print(math.floor(sum * h * 1000000000.0))
