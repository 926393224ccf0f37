-- A sales report built as text: totals by region and month in integer hundredths, laid out in columns.
local reports = 3000

local regions = { "North", "South", "East", "West", "Centre", "Islands" }
local sales = {}
for r = 1, 6 do
    sales[r] = {}
    for m = 1, 12 do sales[r][m] = 0 end
end
local seed = 11

local function nextRandom(limit)
    seed = (seed * 1103 + 12345) % 1048576
    return seed % limit
end

local function padRight(text, width) return (text .. string.rep(" ", width)):sub(1, width) end
local function padLeft(text, width) return (string.rep(" ", width) .. text):sub(-width) end

-- An amount in hundredths as #,##0.00.
local function money(value)
    local whole = tostring(value // 100)
    local grouped = whole:reverse():gsub("(%d%d%d)", "%1,"):reverse():gsub("^,", "")
    return string.format("%s.%02d", grouped, value % 100)
end

local function recordSales(count)
    for _ = 1, count do
        local region = 1 + nextRandom(6)
        local month = 1 + nextRandom(12)
        sales[region][month] = sales[region][month] + nextRandom(500000) + 100
    end
end

local function buildReport(number)
    local grand = 0
    for r = 1, 6 do
        for m = 1, 12 do grand = grand + sales[r][m] end
    end
    local lines = { string.format("Report %03d", number) }
    for r = 1, 6 do
        local total, best, bestMonth = 0, 0, 0
        for m = 1, 12 do
            total = total + sales[r][m]
            if sales[r][m] > best then best, bestMonth = sales[r][m], m end
        end
        lines[#lines + 1] = padRight(regions[r], 10) .. padLeft(money(total), 16) ..
                                padLeft(string.format("%.1f", total / grand * 100), 7) .. "%" ..
                                string.format("  best %02d", bestMonth) .. padLeft(money(best), 14)
    end
    lines[#lines + 1] = padRight("Total", 10) .. padLeft(money(grand), 16)
    return table.concat(lines, "\n") .. "\n"
end

local text, characters
characters = 0
for i = 1, reports do
    recordSales(200)
    text = buildReport(i)
    characters = characters + #text
end
io.write(text)
print("characters in all reports: " .. characters)
