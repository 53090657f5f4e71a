-- Texture parameters, textures, the texture atlas and the texture cache,
-- over small pictures written into the run's data folder (also the bundle,
-- so that relative names resolve).
local T = KiteTest
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff)
T.writePng("other.png", 4, 2)
T.writePng("npot.png", 6, 6)

local cache = CCTextureCache:sharedTextureCache()

-- The log lines fn writes.
local said, has = T.said, T.has

local function argerr(fn, member)
  local ok, message = pcall(fn)
  T.eq(ok, false, member)
  has(tostring(message), "error in function '" .. member .. "'.")
end

local function quadWithX(x)
  local q = ccV3F_C4B_T2F_Quad:new_local()
  q.tl.vertices.x = x
  return q
end

T.case("texture parameters are four unsigned fields", function()
  -- What new makes nobody frees: the test hands it to the collector.
  local unowned = ccTexParams:new()
  tolua.takeownership(unowned)
  for _, p in ipairs({ccTexParams:new_local(), ccTexParams(), unowned}) do
    T.eq(p.minFilter + p.magFilter + p.wrapS + p.wrapT, 0)
  end
  local p = ccTexParams:new_local()
  p.minFilter = 9729.7
  p.wrapS = -3
  T.eq(p.minFilter, 9729)
  T.eq(p.wrapS, 0)
  local ok, message = pcall(function() p.magFilter = "linear" end)
  T.eq(ok, false)
  T.eq(T.strip(message):match("^[^\n]*"), "invalid type in variable assignment.")
end)

T.case("bits per pixel: the texture's own format, any number, and an unknown one", function()
  local tex = cache:addImage("tex.png")
  T.eq(tex:getPixelFormat(), 0)
  T.eq(tex:stringForFormat(), "RGBA8888")
  T.eq(tex:bitsPerPixelForFormat(), 32)
  local bits = {[0] = 32, 32, 16, 8, 8, 16, 16, 16, 4, 2}
  for format = 0, 9 do T.eq(tex:bitsPerPixelForFormat(format), bits[format], "format " .. format) end
  for _, unknown in ipairs({12, -1, 2147483647}) do
    local text = said(function() T.eq(tex:bitsPerPixelForFormat(unknown), 4294967295) end)
    has(text, "assertion failed:(false) unrecognized pixel format")
  end
  T.argerr(function() return tex:bitsPerPixelForFormat({}) end, "bitsPerPixelForFormat", 2, "table",
           "[no object]")
end)

T.case("a picture with alpha loads in the default alpha format", function()
  CCTexture2D:setDefaultAlphaPixelFormat(6)
  T.eq(CCTexture2D:defaultAlphaPixelFormat(), 6)
  local tex = cache:addImage("other.png")
  CCTexture2D:setDefaultAlphaPixelFormat(kTexture2DPixelFormat_Default)
  T.eq(tex:getPixelFormat(), 6)
  T.eq(tex:stringForFormat(), "RGBA4444")
  T.eq(tex:bitsPerPixelForFormat(), 16)
  T.eq(CCTexture2D:defaultAlphaPixelFormat(), 0)
  cache:removeTexture(tex)
end)

T.case("raw data: keepData gives the pointer back, releaseData frees nothing", function()
  local tex = cache:addImage("tex.png")
  local raw = tex:keepData(tex, 0)
  T.eq(type(raw), "userdata")
  T.eq(tex:keepData(raw, 12345), raw)
  for _, data in ipairs({raw, tex, cache}) do
    has(said(function() tex:releaseData(data) end), "releaseData")
  end
  -- Nothing was freed: the texture and the cache still work.
  T.eq(tex:getPixelsWide(), 8)
  T.eq(cache:textureForKey("tex.png"), tex)
end)

T.case("sizes, coordinates, parameters and mipmaps", function()
  local tex = cache:addImage("tex.png")
  T.eq(tex:getPixelsWide(), 8)
  T.eq(tex:getPixelsHigh(), 8)
  T.eq(tex:getName() > 0, true)
  local size = tex:getContentSizeInPixels()
  size.width = 99
  T.eq(tex:getContentSizeInPixels().width, 8)
  T.eq(tex:getContentSize().height, 8)
  tex:setMaxS(0.5)
  tex:setMaxT(0.25)
  T.eq(tex:getMaxS(), 0.5)
  T.eq(tex:getMaxT(), 0.25)
  tex:setMaxS(1)
  tex:setMaxT(1)
  T.eq(type(tex:hasPremultipliedAlpha()), "boolean")
  T.eq(tex:hasMipmaps(), false)
  tex:generateMipmap()
  T.eq(tex:hasMipmaps(), true)
  tex:setAntiAliasTexParameters()
  tex:setAliasTexParameters()
  tex:drawAtPoint(ccp(0, 0))
  tex:drawInRect(CCRectMake(0, 0, 4, 4))
  argerr(function() tex:drawAtPoint(nil) end, "drawAtPoint")
  -- A repeating wrap on a side that is no power of two is the texture's
  -- assertion; a nil record is refused before the engine.
  local p = ccTexParams:new_local()
  p.minFilter, p.magFilter, p.wrapS, p.wrapT = 9729, 9729, 10497, 33071
  has(said(function() cache:addImage("npot.png"):setTexParameters(p) end), "NPOT")
  T.argerr(function() tex:setTexParameters(nil) end, "setTexParameters", 2, "nil", "value")
end)

T.case("atlas quads: update, insert, move, remove and fill", function()
  local tex = cache:addImage("tex.png")
  local atlas = CCTextureAtlas:createWithTexture(tex, 8)
  T.eq(atlas:getCapacity(), 8)
  T.eq(atlas:getTotalQuads(), 0)
  T.eq(atlas:getTexture(), tex)
  local function order()
    -- Each quad in use in turn, through the first place.
    local out = {}
    local n = atlas:getTotalQuads()
    for i = 0, n - 1 do
      atlas:insertQuadFromIndex(i, 0)
      out[#out + 1] = atlas:getQuads().tl.vertices.x
      atlas:insertQuadFromIndex(0, i)
    end
    return table.concat(out, ",")
  end
  for i = 0, 3 do atlas:updateQuad(quadWithX(i), i) end
  T.eq(atlas:getTotalQuads(), 4)
  atlas:updateQuad(quadWithX(10), 1)
  T.eq(atlas:getTotalQuads(), 4, "an index below the count leaves it")
  T.eq(order(), "0,10,2,3")
  atlas:insertQuad(quadWithX(20), 0)
  T.eq(order(), "20,0,10,2,3")
  atlas:removeQuadAtIndex(0)
  atlas:insertQuadFromIndex(0, 2)
  T.eq(order(), "10,2,0,3")
  -- Three numbers: a block of one from 0 to 2; two: everything from 1 on
  -- moved to start at 2, the count unchanged.
  atlas:moveQuadsFromIndex(0, 1, 2)
  T.eq(order(), "2,0,10,3")
  atlas:moveQuadsFromIndex(1, 2)
  T.eq(order(), "2,0,0,10")
  atlas:increaseTotalQuadsWith(1)
  T.eq(order(), "2,0,0,10,3")
  atlas:fillWithEmptyQuadsFromIndex(0, 1)
  T.eq(order(), "0,0,0,10,3")
  atlas:removeAllQuads()
  T.eq(atlas:getTotalQuads(), 0)
  T.eq(atlas:resizeCapacity(3), true)
  T.eq(atlas:getCapacity(), 3)
end)

T.case("getQuads is the atlas's own first quad", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 2)
  atlas:updateQuad(quadWithX(5), 0)
  local first = atlas:getQuads()
  T.eq(tolua.type(first), "ccV3F_C4B_T2F_Quad")
  first.tl.vertices.x = 7
  first.br.colors.r = 200
  T.eq(atlas:getQuads().tl.vertices.x, 7)
  T.eq(atlas:getQuads().br.colors.r, 200)
  atlas:drawQuads()
end)

T.case("drawing counts: one number from the start, two from a start", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 8)
  atlas:updateQuad(quadWithX(1), 0)
  T.eq(said(function() atlas:drawNumberOfQuads(1) atlas:drawNumberOfQuads(1, 3) atlas:drawQuads() end), "")
  has(said(function() atlas:drawNumberOfQuads(9) end), "drawNumberOfQuads(9, 0)")
  has(said(function() atlas:drawNumberOfQuads(2, 7) end), "drawNumberOfQuads(2, 7)")
end)

T.case("indices out of range are the atlas's assertion and change nothing", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 4)
  atlas:updateQuad(quadWithX(1), 0)
  atlas:updateQuad(quadWithX(2), 1)
  local calls = {
    function() atlas:updateQuad(quadWithX(9), 4) end,
    function() atlas:insertQuad(quadWithX(9), 7) end,
    function() atlas:insertQuadFromIndex(5, 0) end,
    function() atlas:removeQuadAtIndex(2) end,
    function() atlas:moveQuadsFromIndex(0, 3, 1) end,
    function() atlas:moveQuadsFromIndex(3, 0) end,
    function() atlas:fillWithEmptyQuadsFromIndex(3, 5) end,
  }
  for i, call in ipairs(calls) do
    T.eq(said(call) ~= "", true, "call " .. i .. " writes its line")
    T.eq(atlas:getTotalQuads(), 2)
    T.eq(atlas:getQuads().tl.vertices.x, 1)
  end
end)

T.case("nil quads and textures are refused before the atlas", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 4)
  T.argerr(function() atlas:updateQuad(nil, 0) end, "updateQuad", 2, "nil", "value")
  T.argerr(function() atlas:insertQuad(nil, 0) end, "insertQuad", 2, "nil", "value")
  T.argerr(function() atlas:setQuads(nil) end, "setQuads", 2, "nil", "value")
  T.argerr(function() return CCTextureAtlas:createWithTexture(nil, 4) end, "createWithTexture", 2, "nil", "value")
  T.eq(atlas:getTotalQuads(), 0)
  atlas:setTexture(nil)
  T.eq(atlas:getTexture(), nil)
end)

T.case("increaseTotalQuadsWith stops at the capacity", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 8)
  T.eq(said(function() atlas:increaseTotalQuadsWith(3) end), "")
  T.eq(atlas:getTotalQuads(), 3)
  has(said(function() atlas:increaseTotalQuadsWith(4294967295) end), "clamped")
  T.eq(atlas:getTotalQuads(), 8)
  atlas:drawQuads()
end)

T.case("setQuads copies the quad as the atlas's whole array", function()
  local atlas = CCTextureAtlas:createWithTexture(cache:addImage("tex.png"), 6)
  atlas:retain()
  local q = quadWithX(9)
  atlas:setQuads(q)
  T.eq(atlas:getCapacity(), 1)
  T.eq(atlas:getTotalQuads(), 1)
  q.tl.vertices.x = 11
  T.eq(atlas:getQuads().tl.vertices.x, 9, "a later change of the Lua quad does not show")
  -- The Lua quad goes back to its pool before the atlas draws and grows.
  q = nil
  T.fullGC()
  atlas:drawQuads()
  T.eq(atlas:resizeCapacity(40), true)
  atlas:updateQuad(quadWithX(3), 39)
  atlas:drawQuads()
  T.eq(atlas:getQuads().tl.vertices.x, 9)
  atlas:release()
end)

T.case("an atlas from a file goes through the texture cache", function()
  local atlas = CCTextureAtlas:create("tex.png", 3)
  T.eq(atlas:getCapacity(), 3)
  T.eq(atlas:getTexture(), cache:textureForKey("tex.png"))
  T.eq(CCTextureAtlas:create("missing.png", 3), nil)
  T.eq(CCTextureAtlas:create(nil, 3), nil)
end)

T.case("cache keys are full paths", function()
  local tex = cache:addImage("tex.png")
  T.eq(cache:addImage(dir .. "tex.png"), tex)
  T.eq(cache:textureForKey(dir .. "tex.png"), tex)
  T.eq(cache:textureForKey("tex.png"), tex)
  T.eq(cache:addImage("missing.png"), nil)
  T.eq(cache:addPVRImage("missing.pvr"), nil)
  T.eq(cache:textureForKey("missing.png"), nil)
end)

T.case("images in memory are cached under their key", function()
  local first = cache:addUIImage(T.makeImage(4, 4), "ui-key")
  T.eq(first:getPixelsWide(), 4)
  -- The key is taken: the second image is not used.
  T.eq(cache:addUIImage(T.makeImage(8, 8), "ui-key"), first)
  T.eq(cache:textureForKey("ui-key"), first)
  has(said(function() T.eq(cache:addUIImage(nil, "other"), nil) end), "assertion failed")
  cache:removeTextureForKey("ui-key")
  T.eq(cache:textureForKey("ui-key"), nil)
end)

T.case("removing textures: by texture, unused ones, all", function()
  local tex = cache:addImage("tex.png")
  cache:addUIImage(T.makeImage(2, 2), "held")
  local held = cache:textureForKey("held")
  held:retain()
  cache:removeTexture(nil)
  cache:removeTexture(tex)
  T.eq(cache:textureForKey("tex.png"), nil)
  cache:addImage("tex.png")
  T.drainAutorelease()
  cache:removeUnusedTextures()
  T.eq(cache:textureForKey("tex.png"), nil)
  T.eq(cache:textureForKey("held"), held)
  cache:removeAllTextures()
  T.eq(cache:textureForKey("held"), nil)
  T.eq(held:getPixelsWide(), 2, "a texture held elsewhere lives on")
  held:release()
end)

T.case("reloading and dumping write nothing", function()
  cache:addImage("tex.png")
  T.eq(said(function()
    CCTextureCache:reloadAllTextures()
    cache:dumpCachedTextureInfo()
  end), "")
  T.eq(cache:textureForKey("tex.png") ~= nil, true)
end)

T.case("after the purge the next cache is new and empty", function()
  cache:addImage("tex.png")
  local old = CCTextureCache:sharedTextureCache()
  CCTextureCache:purgeSharedTextureCache()
  T.eq(tolua.isnull(old), true)
  cache = CCTextureCache:sharedTextureCache()
  T.eq(cache:textureForKey("tex.png"), nil)
  T.eq(cache:textureForKey(dir .. "tex.png"), nil)
  T.eq(cache:addImage("tex.png"):getPixelsWide(), 8)
end)
