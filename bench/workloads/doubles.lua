local size, total = 700, 0
for row = 0, size - 1 do
    for column = 0, size - 1 do
        local cx, cy, x, y, n = column / 128.0 - 2.0, row / 128.0 - 1.5, 0.0, 0.0, 0
        while n < 100 and x * x + y * y <= 4.0 do
            local t = x * x - y * y + cx
            y = 2.0 * x * y + cy
            x = t
            n = n + 1
        end
        total = total + n
    end
end
print(total)
