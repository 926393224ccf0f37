local limit, marks, primes = 200000, {0}, 0
for _ = 1, 30 do
    for i = 2, limit do marks[i] = 0 end
    for i = 2, limit do
        if marks[i] == 0 then
            primes = primes + 1
            for j = i + i, limit, i do marks[j] = 1 end
        end
    end
end
print(primes)
