local found = 0
for _ = 1, 150 do
    local pieces = {}
    for i = 1, 2000 do pieces[i] = "item" .. i .. "," end
    local s = table.concat(pieces)
    for i = 1, #s do
        if s:sub(i, i) == "7" then found = found + 1 end
    end
    local at = s:find("m1", 1, true)
    while at do
        found = found + 1
        at = s:find("m1", at + 1, true)
    end
end
print(found)
