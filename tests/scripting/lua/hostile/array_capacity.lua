local T = KiteTest
-- CCArray:createWithCapacity with the counts a hostile script passes: up to
-- the cap an array that takes objects, past it nil and a log line; NaN and
-- negative counts convert to 0, which counts as 1.
local cases = {
  { "0", 0, true }, { "1", 1, true }, { "2^24", 2 ^ 24, true }, { "NaN", 0 / 0, true }, { "-1", -1, true },
  { "2^24 + 1", 2 ^ 24 + 1, false }, { "2^31", 2 ^ 31, false }, { "4294967295", 4294967295, false },
  { "2^53", 2 ^ 53, false },
}

for _, c in ipairs(cases) do
  local name, capacity, made = c[1], c[2], c[3]
  T.case("createWithCapacity(" .. name .. ")", function()
    T.logLines(true)
    local array = CCArray:createWithCapacity(capacity)
    local lines = table.concat(T.logLines(true), "\n")
    if not made then
      T.eq(array, nil)
      T.eq(lines:find("an array may reserve", 1, true) ~= nil, true, "the log line: " .. lines)
      return
    end
    T.eq(lines, "")
    local object = CCNode:create()
    array:addObject(object)
    array:addObject(object)
    T.eq(array:count(), 2)
    T.eq(array:objectAtIndex(1), object)
    array = nil
    T.drainAutorelease()
  end)
end
