-- Amounts in ten-thousandths, as integers.
local price, fee, tick, balance, count = 12345, 500, 1, 0, 0
for i = 1, 6000000 do
    local quantity = i % 7 + 1
    local total = price * quantity + fee
    if total > 50000 then
        balance = balance - total
    else
        balance = balance + total
    end
    if balance < -10000000 then
        balance = balance + 20000000
        count = count + 1
    end
    price = price + tick
    if price > 30000 then price = 12345 end
end
print(balance .. " " .. count)
