local T = KiteTest
-- One large settings value must not cost every setting: a value that would
-- make the saved file larger than its reader takes back is refused (false
-- and a log line) and the store, saved and read again, keeps the rest.
local function reopened()
  local ud = CCUserDefault:sharedUserDefault()
  ud:flush()
  CCUserDefault:purgeSharedUserDefault()
  return CCUserDefault:sharedUserDefault()
end

T.case("a 9 MiB string is refused and the other settings survive a restart", function()
  local ud = CCUserDefault:sharedUserDefault()
  ud:setIntegerForKey("level", 42)
  T.eq(ud:setStringForKey("name", "kite"), true)
  T.logLines(true)
  T.eq(ud:setStringForKey("huge", string.rep("x", 9 * 1024 * 1024)), false)
  local said = table.concat(T.logLines(true), "\n")
  T.eq(said:find("its reader takes; not stored", 1, true) ~= nil, true, said)
  ud = reopened()
  T.eq(ud:getIntegerForKey("level"), 42)
  T.eq(ud:getStringForKey("name"), "kite")
  T.eq(ud:getStringForKey("huge"), "")
  -- Later writes are saved as before.
  ud:setIntegerForKey("level", 43)
  ud = reopened()
  T.eq(ud:getIntegerForKey("level"), 43)
end)
