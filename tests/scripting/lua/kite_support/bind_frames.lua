-- Sprite frames and the sprite-frame cache, over a 16 x 8 sheet of two
-- frames and its property list written into the run's data folder.
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("sheet.png", 16, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
T.writePng("other.png", 16, 8)
T.writePng("lazy.png", 4, 4)

local function frameEntry(name, x)
  return ([[
    <key>%s</key>
    <dict>
      <key>frame</key><string>{{%d,0},{8,8}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{8,8}</string>
    </dict>]]):format(name, x)
end
T.writeFile("sheet.plist", ([[<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>frames</key>
  <dict>
%s
%s
  </dict>
  <key>metadata</key>
  <dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
  </dict>
</dict>
</plist>
]]):format(frameEntry("left.png", 0), frameEntry("right.png", 8)))
local plist = dir .. "sheet.plist"

local textures = CCTextureCache:sharedTextureCache()

local said = T.said

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  T.eq(tostring(message):find("error in function '" .. member .. "'.", 1, true) ~= nil, true, tostring(message))
end

T.case("copies leave the frame; the offset and untrimmed size are references", function()
  local frame = CCSpriteFrame:createWithTexture(textures:addImage("sheet.png"), CCRectMake(8, 0, 8, 8))
  frame:getRect().origin.x = 99
  frame:getRectInPixels().size.width = 99
  frame:getOffsetInPixels().x = 99
  frame:getOriginalSizeInPixels().width = 99
  T.eq(frame:getRect().origin.x, 8)
  T.eq(frame:getRectInPixels().size.width, 8)
  T.eq(frame:getOffsetInPixels().x, 0)
  T.eq(frame:getOriginalSizeInPixels().width, 8)
  local size, offset = frame:getOriginalSize(), frame:getOffset()
  T.eq(tolua.type(size), "const CCSize")
  T.eq(tolua.type(offset), "const CCPoint")
  frame:setOriginalSize(CCSizeMake(3, 4))
  frame:setOffset(ccp(1, 2))
  T.eq(size.width, 3)
  T.eq(size.height, 4)
  T.eq(offset.x, 1)
  T.eq(offset.y, 2)
  -- The pixel twins follow their own setters only.
  frame:setOriginalSizeInPixels(CCSizeMake(5, 6))
  T.eq(size.width, 3)
  frame:setRect(CCRectMake(1, 2, 3, 4))
  T.eq(frame:getRect().size.height, 4)
  frame:setRectInPixels(CCRectMake(0, 0, 2, 2))
  T.eq(frame:getRectInPixels().size.width, 2)
  frame:setOffsetInPixels(ccp(7, 7))
  T.eq(frame:getOffsetInPixels().x, 7)
  frame:setRotated(true)
  T.eq(frame:isRotated(), true)
  argerr(function() frame:setOriginalSize(nil) end, "setOriginalSize")
end)

T.case("a reference keeps its frame until the reference goes", function()
  local frame = CCSpriteFrame:createWithTexture(textures:addImage("sheet.png"), CCRectMake(0, 0, 8, 8))
  frame:setOffset(ccp(4, 5))
  local offset = frame:getOffset()
  local size = CCSpriteFrame:create("sheet.png", CCRectMake(0, 0, 6, 7)):getOriginalSize()
  -- The frames were only autoreleased: the pool lets them go now.
  T.drainAutorelease()
  T.fullGC()
  T.eq(tolua.isnull(frame), false)
  T.eq(offset.x, 4)
  T.eq(size.height, 7)
  offset, size = nil, nil
  for _ = 1, 3 do T.fullGC() end
  T.eq(tolua.isnull(frame), true)
end)

T.case("create: two arguments, then five; the texture file loads at getTexture", function()
  local rect = CCRectMake(0, 0, 8, 8)
  local frame = CCSpriteFrame:create("lazy.png", rect)
  T.eq(textures:textureForKey("lazy.png"), nil)
  local tex = frame:getTexture()
  T.eq(tex:getPixelsWide(), 4)
  T.eq(textures:textureForKey("lazy.png"), tex)
  local full = CCSpriteFrame:create("sheet.png", rect, true, ccp(1, 2), CCSizeMake(10, 12))
  T.eq(full:isRotated(), true)
  T.eq(full:getOffsetInPixels().y, 2)
  T.eq(full:getOriginalSizeInPixels().width, 10)
  argerr(function() return CCSpriteFrame:create("sheet.png", rect, true) end, "create")
  argerr(function() return CCSpriteFrame:create("sheet.png") end, "create")
  local withTexture = CCSpriteFrame:createWithTexture(tex, rect)
  T.eq(withTexture:getTexture(), tex)
  T.eq(CCSpriteFrame:createWithTexture(tex, rect, false, ccp(0, 0), CCSizeMake(8, 8)):getTexture(), tex)
  argerr(function() return CCSpriteFrame:createWithTexture(tex, rect, false) end, "createWithTexture")
  withTexture:setTexture(nil)
  T.eq(withTexture:getTexture(), nil)
end)

T.case("the cache: lists, names and the three forms of adding a list", function()
  local cache = CCSpriteFrameCache:sharedSpriteFrameCache()
  T.eq(CCSpriteFrameCache:sharedSpriteFrameCache(), cache)
  local sheet = textures:addImage("sheet.png")
  local other = textures:addImage("other.png")
  local forms = {
    -- arguments after the list, and the texture the frames get
    {{}, sheet},
    {{"other.png"}, other},
    {{other}, other},
    {{nil, n = 1}, nil},
  }
  for i, f in ipairs(forms) do
    cache:removeSpriteFrames()
    cache:addSpriteFramesWithFile(plist, unpack(f[1], 1, f[1].n or #f[1]))
    local left = cache:spriteFrameByName("left.png")
    T.eq(left ~= nil, true, "form " .. i)
    T.eq(left:getTexture(), f[2], "form " .. i)
    T.eq(left:getRect().origin.x, 0)
    T.eq(cache:spriteFrameByName("right.png"):getRect().origin.x, 8)
  end
  T.eq(cache:spriteFrameByName("nothing.png"), nil)
  T.eq(cache:spriteFrameByName(nil), nil)
end)

T.case("no list name: the cache's assertion, nothing added", function()
  local cache = CCSpriteFrameCache:sharedSpriteFrameCache()
  cache:removeSpriteFrames()
  local text = said(function() cache:addSpriteFramesWithFile(nil) end)
  T.eq(text:find("plist filename should not be NULL", 1, true) ~= nil, true, text)
  cache:addSpriteFramesWithFile(dir .. "missing.plist")
  T.eq(cache:spriteFrameByName("left.png"), nil)
end)

T.case("adding and removing frames", function()
  local cache = CCSpriteFrameCache:sharedSpriteFrameCache()
  cache:removeSpriteFrames()
  local mine = CCSpriteFrame:create("sheet.png", CCRectMake(0, 0, 1, 1))
  cache:addSpriteFrame(mine, "mine")
  T.eq(cache:spriteFrameByName("mine"), mine)
  cache:removeSpriteFrameByName("mine")
  T.eq(cache:spriteFrameByName("mine"), nil)

  cache:addSpriteFramesWithFile(plist)
  cache:removeSpriteFramesFromFile(plist)
  T.eq(cache:spriteFrameByName("left.png"), nil)

  cache:addSpriteFramesWithFile(plist, textures:addImage("other.png"))
  cache:addSpriteFrame(mine, "mine")
  cache:removeSpriteFramesFromTexture(textures:addImage("other.png"))
  T.eq(cache:spriteFrameByName("right.png"), nil)
  T.eq(cache:spriteFrameByName("mine"), mine)

  -- A frame something else holds stays; the others go.
  cache:addSpriteFramesWithFile(plist)
  local held = cache:spriteFrameByName("left.png")
  held:retain()
  T.drainAutorelease()
  cache:removeUnusedSpriteFrames()
  T.eq(cache:spriteFrameByName("left.png"), held)
  T.eq(cache:spriteFrameByName("right.png"), nil)
  held:release()
end)

T.case("after the purge the shared cache is a new, empty one", function()
  local cache = CCSpriteFrameCache:sharedSpriteFrameCache()
  cache:addSpriteFramesWithFile(plist)
  CCSpriteFrameCache:purgeSharedSpriteFrameCache()
  T.eq(tolua.isnull(cache), true)
  local fresh = CCSpriteFrameCache:sharedSpriteFrameCache()
  T.eq(fresh:spriteFrameByName("left.png"), nil)
  fresh:addSpriteFramesWithFile(plist)
  T.eq(fresh:spriteFrameByName("left.png") ~= nil, true, "the list is read again")
end)
