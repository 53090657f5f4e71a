local T = KiteTest
-- The cookie package: managers a script makes and the shared one, cookies
-- made from files that are not there, nil texts as the handler's defaults,
-- and names that would reach outside the cookie folder.

T.case("managers made with new are collected, the shared one stays", function()
  T.noLeaks(function()
    local shared = CCookieManager:sharedCookieManager()
    T.eq(CCookieManager:sharedCookieManager(), shared)
    local a, b = CCookieManager:new(), CCookieManager:new()
    T.eq(a ~= b, true)
    T.eq(T.poolInUse("CCookieManager"), 2)
    T.eq(a:GetCookiePath(), shared:GetCookiePath())
    a, b = nil, nil
    T.fullGC()
    T.eq(T.poolInUse("CCookieManager"), 0)
    T.eq(shared:GetCookiePath(), "./cookies/")
  end)
end)

T.case("a cookie without a file is an empty table", function()
  local dir = T.dataDir() .. "jar/"
  local m = CCookieManager:sharedCookieManager()
  Cookies.none = {stale = 1}
  T.eq(m:CreateCookie("none", dir), true)
  T.eq(type(Cookies.none), "table")
  T.eq(next(Cookies.none), nil)
  -- No name makes nothing; a name that would leave the folder is never
  -- read from a file (a line says so) and becomes an empty cookie.
  T.eq(m:CreateCookie(nil, dir), false)
  for _, name in ipairs({"../jar/none", "a\\b"}) do
    T.logLines(true)
    T.eq(m:CreateCookie(name, dir), true, name)
    T.eq(next(Cookies[name]), nil, name)
    local said = false
    for _, line in ipairs(T.logLines()) do said = said or line:find("bad cookie name", 1, true) ~= nil end
    T.eq(said, true, name .. ": its line")
    Cookies[name] = nil
  end
end)

T.case("written cookies read back, nil texts taking the defaults", function()
  local m = CCookieManager:new()
  local dir = T.dataDir() .. "jar/"
  Cookies.one = {common = {level = 7}, name = "kite"}
  m:WriteSingleCookie("single", nil, dir)
  m:WriteAllCookie(dir)
  Cookies.one, Cookies.single = nil, nil
  T.eq(m:CreateCookie("one", dir), true)
  T.eq(Cookies.one.name, "kite")
  T.eq(Cookies.one.common.level, 7)

  -- No folder: the handler's own, which GetCookiePath names.
  Cookies.deflt = {x = 3}
  m:WriteAllCookie(nil)
  Cookies.deflt = nil
  T.eq(m:CreateCookie("deflt", m:GetCookiePath()), true)
  T.eq(Cookies.deflt.x, 3)
  for name in pairs(Cookies) do os.remove(m:GetCookiePath() .. name .. ".cfg") end
  os.remove(m:GetCookiePath())
end)
