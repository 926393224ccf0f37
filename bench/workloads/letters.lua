local s = "The quick brown fox jumps over the lazy dog, 12345 times!"
local total = 0
for pass = 1, 20000 do
    local t = ""
    for i = 1, #s do
        local c = s:sub(i, i)
        local k = c:byte()
        if k >= 97 and k <= 122 then
            t = t .. string.char((k - 97 + 13) % 26 + 97)
        elseif k >= 65 and k <= 90 then
            t = t .. string.char((k - 65 + 13) % 26 + 65)
        else
            t = t .. c
        end
    end
    local n = 0
    for i = 1, #t do
        if t:sub(i, i):upper() == "G" then n = n + 1 end
    end
    total = total + n + t:sub(-1):byte() + #t:sub(1, 3)
end
print(total)
