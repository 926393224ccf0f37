-- Base64 by hand: encodes bytes, decodes them again through a table of the letters' values.
local rounds = 120

local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local encoding, decoding = {}, {}
for i = 0, 255 do decoding[i] = -1 end
for i = 0, 63 do
    encoding[i] = alphabet:sub(i + 1, i + 1)
    decoding[alphabet:byte(i + 1)] = i
end

local function encode(data, n)
    local out = {}
    local i = 1
    while i + 2 <= n do
        local triple = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]
        out[#out + 1] = encoding[triple >> 18] .. encoding[(triple >> 12) & 63] .. encoding[(triple >> 6) & 63] ..
                            encoding[triple & 63]
        i = i + 3
    end
    local rest = n - i + 1
    if rest > 0 then
        local triple = data[i] << 16
        if rest == 2 then triple = triple | (data[i + 1] << 8) end
        out[#out + 1] = encoding[triple >> 18] .. encoding[(triple >> 12) & 63] ..
                            (rest == 2 and encoding[(triple >> 6) & 63] or "=") .. "="
    end
    return table.concat(out)
end

local function decode(text)
    local n = #text
    local pads = 0
    if text:sub(-1) == "=" then pads = pads + 1 end
    if text:sub(-2) == "==" then pads = pads + 1 end
    local size = (n // 4) * 3 - pads
    local result, k = {}, 0
    for i = 1, n, 4 do
        local quad = 0
        for j = 0, 3 do
            local v = decoding[text:byte(i + j)]
            if v < 0 then v = 0 end
            quad = quad * 64 + v
        end
        if k < size then result[k] = quad >> 16 end
        if k + 1 < size then result[k + 1] = (quad >> 8) & 255 end
        if k + 2 < size then result[k + 2] = quad & 255 end
        k = k + 3
    end
    return result, size
end

local data = {}
for i = 0, 9999 do data[i + 1] = (i * 7 + i // 256) & 255 end
local same, total, sum, text = true, 0, 0, nil
for round = 1, rounds do
    local n = 10000 - round
    text = encode(data, n)
    local back, size = decode(text)
    total = total + #text
    for i = 0, size - 1 do
        if back[i] ~= data[i + 1] then same = false end
    end
    sum = (sum + text:byte(round * 7) * round) % 1000003
end
print(text:sub(1, 32) .. "... " .. text:sub(-8))
print("characters " .. total .. ", check " .. sum .. ", round trip " .. (same and "exact" or "wrong"))
