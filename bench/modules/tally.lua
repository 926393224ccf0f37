-- Letter and word tallies over a made-up text.
local rounds = 20000

local function vowels(word)
    local n = 0
    for i = 1, #word do
        local c = string.byte(word, i)
        if c == 97 or c == 101 or c == 105 or c == 111 or c == 117 then n = n + 1 end
    end
    return n
end

local function capital(word) return string.upper(word:sub(1, 1)) .. word:sub(2) end

local function weight(word)
    local w = 0
    for i = 1, #word do w = (w * 31 + string.byte(word, i)) % 65521 end
    return w
end

local words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet"}
local total, vowelCount, weights, longest = 0, 0, 0, 0
for round = 1, rounds do
    local first = round % 10
    local last = first + 3
    for _, word in ipairs(words) do
        vowelCount = vowelCount + vowels(word) - vowels(word) // 2
        if vowelCount > 30000 then vowelCount = vowelCount - 30000 end
        total = total + weight(capital(word))
    end
    for i = first, last do
        for j = i, last, 2 do weights = (weights + i * j) % 1000003 end
    end
    if #words[first + 1] > longest then longest = #words[first + 1] end
end
print("tally of " .. rounds .. " rounds: " .. total .. " " .. vowelCount .. " " .. weights .. " " .. longest)
