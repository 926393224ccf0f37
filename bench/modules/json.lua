-- A JSON tokenizer over string.byte: counts the tokens of a generated document by kind, adds up its numbers and
-- measures its strings.
local records = 25000

local text, pos, length
local kinds = { 0, 0, 0, 0 }
local stringChars, numberSum, depth, deepest, escapes = 0, 0.0, 0, 0, 0

local function skipSpace()
    while pos <= length do
        local c = text:byte(pos)
        if c ~= 32 and c ~= 9 and c ~= 10 and c ~= 13 then break end
        pos = pos + 1
    end
end

local function readString()
    local n = 0
    pos = pos + 1
    while pos <= length do
        local c = text:byte(pos)
        if c == 34 then break end
        if c == 92 then
            pos = pos + 1
            escapes = escapes + 1
        end
        n = n + 1
        pos = pos + 1
    end
    pos = pos + 1
    return n
end

local function readNumber()
    local start = pos
    if text:byte(pos) == 45 then pos = pos + 1 end
    while pos <= length do
        local c = text:byte(pos)
        if not ((c >= 48 and c <= 57) or c == 46) then break end
        pos = pos + 1
    end
    return tonumber(text:sub(start, pos - 1))
end

local function nextToken()
    skipSpace()
    if pos > length then return nil end
    local c = text:byte(pos)
    if c == 123 or c == 91 then
        depth = depth + 1
        if depth > deepest then deepest = depth end
        pos = pos + 1
        return 1
    elseif c == 125 or c == 93 then
        depth = depth - 1
        pos = pos + 1
        return 1
    elseif c == 44 or c == 58 then
        pos = pos + 1
        return 1
    elseif c == 34 then
        stringChars = stringChars + readString()
        return 2
    elseif c == 45 or (c >= 48 and c <= 57) then
        numberSum = numberSum + readNumber()
        return 3
    else
        pos = pos + 1
        while pos <= length do
            c = text:byte(pos)
            if c < 97 or c > 122 then break end
            pos = pos + 1
        end
        return 4
    end
end

local parts = {}
for i = 0, records - 1 do
    parts[#parts + 1] = string.format('{"id": %d, "name": "item \\"%d\\"", "price": %d.%d5, "tags": ["a", "b", %s], "next": null}',
        i, i, i % 100, i % 7, i % 3 == 0 and "true" or "false")
end
text = "[\n" .. table.concat(parts, ",\n") .. "\n]"
length, pos = #text, 1
local tokens = 0
while true do
    local kind = nextToken()
    if not kind then break end
    kinds[kind] = kinds[kind] + 1
    tokens = tokens + 1
end
print("characters " .. length .. ", tokens " .. tokens .. ", deepest " .. deepest)
print("punctuation " .. kinds[1] .. ", strings " .. kinds[2] .. ", numbers " .. kinds[3] .. ", words " .. kinds[4])
print(string.format("string characters %d, escapes %d, sum %.2f", stringChars, escapes, numberSum))
