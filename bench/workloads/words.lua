local line = "  alpha Beta   gamma delta  Epsilon zeta eta   Theta iota kappa lambda  "
local count, longest = 0, 0
local function trim(s) return (s:gsub("^ +", ""):gsub(" +$", "")) end
for pass = 1, 30000 do
    local at = 1
    repeat
        local nxt = line:find(" ", at, true)
        if not nxt then nxt = #line + 1 end
        local w = trim(line:sub(at, nxt - 1))
        if #w > 0 then
            if w:lower() == "theta" then count = count + 1 end
            if w == "delta" then count = count + 2 end
            if w < "e" then count = count + 1 end
            if #w > longest then longest = #w end
        end
        at = nxt + 1
    until at > #line
end
print(count .. " " .. longest)
