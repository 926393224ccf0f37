local found = 0
for _ = 1, 6000 do
    local chars = {}
    for i = 1, 400 do chars[i] = "a" end
    for i = 1, 400, 3 do chars[i] = "b" end
    local s = table.concat(chars)
    local t = s:gsub("ab", "xyz")
    found = found + (t:find("zb", 1, true) or 0) + #t
    for _ = 1, 100 do t = t:sub(2) .. t:sub(1, 1) end
    found = found + (t:find("yz", 1, true) or 0)
end
print(found)
