-- CCFileUtils: the writable folder, the resource directory and path joins.
local T = KiteTest

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  T.eq(tostring(message):find("error in function '" .. member .. "'", 1, true) ~= nil, true,
       tostring(message))
end

T.case("paths", function()
  local fu = CCFileUtils:sharedFileUtils()
  T.eq(tolua.type(fu), "CCFileUtils")
  T.eq(fu:getWriteablePath():sub(-1), "/")
  T.eq(fu:fullPathFromRelativeFile("b.png", "/bundle/ui/a.plist"), "/bundle/ui/b.png")
  T.eq(fu:fullPathFromRelativePath("/abs/x.png"), "/abs/x.png")
  argerr(function() fu:setResourceDirectory(nil) end, "setResourceDirectory")
  argerr(function() fu:fullPathFromRelativeFile(nil, "/a") end, "fullPathFromRelativeFile")
  argerr(function() fu:fullPathFromRelativePath(nil) end, "fullPathFromRelativePath")
  argerr(function() CCFileUtils.sharedFileUtils() end, "sharedFileUtils")
  fu:setResourceDirectory("")
end)
