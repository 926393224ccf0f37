-- Sorts a list of records by one field and then by another: a quicksort that swaps records, and an insertion sort
-- for the short runs it leaves.
local people = 40000

local seed, compares = 42, 0

local function nextRandom(limit)
    seed = (seed * 1103 + 12345) % 1048576
    return seed % limit
end

local function makeName()
    local s = {}
    for i = 1, 6 do s[i] = string.char(97 + nextRandom(26)) end
    return s[1]:upper() .. table.concat(s, "", 2)
end

local function before(a, b, byName)
    compares = compares + 1
    if byName then
        if a.name ~= b.name then return a.name < b.name end
        return a.salary < b.salary
    end
    if a.salary ~= b.salary then return a.salary < b.salary end
    return a.name < b.name
end

local function copy(p) return { name = p.name, age = p.age, salary = p.salary, town = p.town } end

local function insertionSort(list, low, high, byName)
    for i = low + 1, high do
        local item = list[i]
        local j = i - 1
        while j >= low do
            if not before(item, list[j], byName) then break end
            list[j + 1] = list[j]
            j = j - 1
        end
        list[j + 1] = item
    end
end

local function quickSort(list, low, high, byName)
    while high - low > 12 do
        local pivot = copy(list[(low + high) // 2])
        local i, j = low, high
        while i <= j do
            while before(list[i], pivot, byName) do i = i + 1 end
            while before(pivot, list[j], byName) do j = j - 1 end
            if i <= j then
                list[i], list[j] = list[j], list[i]
                i, j = i + 1, j - 1
            end
        end
        if j - low < high - i then
            quickSort(list, low, j, byName)
            low = i
        else
            quickSort(list, i, high, byName)
            high = j
        end
    end
    insertionSort(list, low, high, byName)
end

local function inOrder(list, byName)
    local ok = true
    for i = 2, #list do
        if before(list[i], list[i - 1], byName) then ok = false end
    end
    return ok
end

local function describe(list, byName)
    local checksum = 0
    for i = 1, #list do
        local p = list[i]
        checksum = (checksum * 31 + p.salary + p.age * (i % 7)) % 1000003
    end
    print((byName and "by name: " or "by salary: ") .. list[1].name .. " " .. list[1].salary .. " ... " ..
              list[#list].name .. " " .. list[#list].salary .. ", in order " .. (inOrder(list, byName) and "True" or "False") ..
              ", check " .. checksum)
end

local staff = {}
for i = 1, people do
    local p = { name = makeName() }
    p.age = 20 + nextRandom(45)
    p.salary = 20000 + nextRandom(60000)
    p.town = p.age > 40 and "Elder" or "Younger"
    staff[i] = p
end
quickSort(staff, 1, people, false)
describe(staff, false)
quickSort(staff, 1, people, true)
describe(staff, true)
print("comparisons " .. compares)
