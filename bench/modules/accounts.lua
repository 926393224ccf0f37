-- A money ledger: accounts as tables, amounts in integer hundredths, fees for overdrawn accounts.
local postings = 1000000
local accountCount, overdraftFee = 250, 250

local seed, refused = 7, 0
local chargeFees = false

local function nextRandom(limit)
    seed = (seed * 1103 + 12345) % 1048576
    return seed % limit
end

local accounts = {}
for i = 1, accountCount do
    local balance = (i % 10) * 10000
    accounts[i] = { number = 100000 + i * 7, owner = "Owner " .. i, balance = balance, lowest = balance, fees = 0,
                    count = 0, overdrawn = false }
end

local function post(acct, amount)
    if acct.balance + amount < -50000 then
        refused = refused + 1
        return false
    end
    acct.balance = acct.balance + amount
    acct.count = acct.count + 1
    if acct.balance < acct.lowest then acct.lowest = acct.balance end
    acct.overdrawn = acct.balance < 0
    if chargeFees and acct.balance < 0 then
        acct.fees = acct.fees + overdraftFee
        acct.balance = acct.balance - overdraftFee
    end
    return true
end

local function money(value)
    local sign = value < 0 and "-" or ""
    value = math.abs(value)
    return string.format("%s%d.%02d", sign, value // 100, value % 100)
end

local done = 0
for i = 1, postings do
    chargeFees = i % 4 == 0
    local amount = nextRandom(40000) - 19990
    if post(accounts[1 + nextRandom(accountCount)], amount) then done = done + 1 end
end
local total, fees, overdrawn, richest, poorest = 0, 0, 0, 1, 1
for i = 1, accountCount do
    local a = accounts[i]
    total = total + a.balance
    fees = fees + a.fees
    if a.overdrawn then overdrawn = overdrawn + 1 end
    if a.balance > accounts[richest].balance then richest = i end
    if a.lowest < accounts[poorest].lowest then poorest = i end
end
print("posted " .. done .. ", refused " .. refused .. ", overdrawn " .. overdrawn)
print("total " .. money(total) .. ", fees " .. money(fees))
print("richest " .. accounts[richest].number .. " with " .. money(accounts[richest].balance) .. ", lowest " ..
          accounts[poorest].number .. " at " .. money(accounts[poorest].lowest))
