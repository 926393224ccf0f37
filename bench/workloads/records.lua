local count = 1000
local p = {}
for i = 1, count do p[i] = {x = i, v = (i % 7) - 3, hits = 0} end
for _ = 1, 4000 do
    for i = 1, count do
        local r = p[i]
        r.x = r.x + r.v
        if r.x < 0 or r.x > count then
            r.v = -r.v
            r.hits = r.hits + 1
        end
    end
end
local hits = 0
for i = 1, count do hits = hits + p[i].hits end
print(hits)
