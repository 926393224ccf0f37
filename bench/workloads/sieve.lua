local limit, primes = 2000000, 0
for _ = 1, 3 do
    local composite = {}
    for i = 0, limit do composite[i] = false end
    primes = 0
    for i = 2, limit do
        if not composite[i] then
            primes = primes + 1
            if i <= limit // i then
                for j = i * i, limit, i do composite[j] = true end
            end
        end
    end
end
print(primes)
