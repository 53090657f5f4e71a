-- The render texture from scripts: its three create forms and what each
-- makes, the clears and where drawing goes after them, the pixels read back
-- as an image the script owns (and that a dropped box frees: LeakSanitizer
-- watches the run's end), files saved under the names given, the sprite's
-- box, unpaired and nested pairs, and the errors that name another member.
-- Pixels are read back from the texture with newCCImage; in a render
-- texture of w x h the point (0, 0) is its centre.
local T = KiteTest
T.stepFrames(1)
local dir = T.dataDir()

local function keep(rt)
  rt:retain()
  return rt
end

local function rgba(image, x, y)
  return string.format("%02x%02x%02x%02x", T.imagePixel(image, x, y))
end

-- The colour of the texture's top left pixel.
local function corner(rt)
  return rgba(rt:newCCImage(), 0, 0)
end

-- A green rectangle over (-w, -h) to (w, h), wherever drawing goes.
local function green(w, h)
  ccDrawSolidRect(ccp(-w, -h), ccp(w, h), ccc4f(0, 1, 0, 1))
end

T.case("create's three forms, and what they refuse", function()
  local made = {
    {"two numbers", {8, 4}, 0},
    {"a format", {8, 4, kCCTexture2DPixelFormat_RGB565}, kCCTexture2DPixelFormat_RGB565},
    {"a depth-stencil format", {8, 4, 0, 0x88F0}, 0},
    {"fractions truncated", {8.9, 4.2, 0.7}, 0},
  }
  for _, c in ipairs(made) do
    local rt = CCRenderTexture:create(unpack(c[2]))
    T.eq(tolua.type(rt), "CCRenderTexture", c[1])
    local texture = rt:getSprite():getTexture()
    T.eq(texture:getPixelFormat(), c[3], c[1])
    T.eq(texture:getContentSize().width, 8, c[1])
    T.eq(texture:getContentSize().height, 4, c[1])
  end
  local none = {
    {"no width", {0, 8}, "no texture size"},
    {"a huge side", {4294967295, 8}, "no texture size"},
    {"an unknown format", {8, 8, 99}, "CCRenderTexture"},
  }
  for _, c in ipairs(none) do
    local rt
    local said = T.said(function() rt = CCRenderTexture:create(unpack(c[2])) end)
    T.eq(rt, nil, c[1])
    T.has(said, c[3], c[1])
  end
  local refused = {{8, {}}, {8, 8, {}}, {8, 8, 0, {}}, {8, 8, 0, 0, 0}, {"8", "x"}, {}}
  for i, args in ipairs(refused) do
    T.raises(function() CCRenderTexture:create(unpack(args, 1, table.maxn(args))) end,
             "error in function 'create'.", "case " .. i)
  end
end)

T.case("beginWithClear takes four to six numbers and redirects until endToLua", function()
  local rt = keep(CCRenderTexture:create(4, 4, 0, 0x88F0))
  local forms = {
    {0, 0, 1, 1},
    {1, 0, 0, 1, 0.5},
    {1, 1, 0, 1, 0.5, 3},
  }
  local expected = {"0000ffff", "ff0000ff", "ffff00ff"}
  for i, args in ipairs(forms) do
    rt:beginWithClear(unpack(args))
    rt:endToLua()
    T.eq(corner(rt), expected[i], #args .. " numbers")
  end
  -- Drawing between the two lands in the texture.
  rt:beginWithClear(0, 0, 0, 1)
  green(4, 4)
  rt:endToLua()
  T.eq(corner(rt), "00ff00ff")
  -- Each form hands a mismatch down to the one before it; the four-number
  -- form reports.
  T.argerr(function() rt:beginWithClear(0, 0, 0, 1, 1, 1, 1) end, "beginWithClear", 6, "number", "[no object]")
  T.argerr(function() rt:beginWithClear(0, 0, 0) end, "beginWithClear", 5, "[no object]", "number")
  T.argerr(function() rt:beginWithClear(0, 0, 0, nil) end, "beginWithClear", 5, "nil", "number")
  -- A refused call began nothing: drawing still goes to the screen.
  green(4, 4)
  T.eq(corner(rt), "00ff00ff")
  T.selferr(function() CCRenderTexture.beginWithClear(nil, 0, 0, 0, 1, 0, 0) end, "beginWithClear")
  rt:release()
end)

T.case("clear and clearDepth leave drawing on the screen", function()
  local rt = keep(CCRenderTexture:create(4, 4))
  rt:clear(1, 0, 0, 1)
  T.eq(corner(rt), "ff0000ff")
  ccDrawColor4F(0, 0, 1, 1)
  green(4, 4)
  ccDrawLine(ccp(-2, 2), ccp(2, 2))
  T.eq(corner(rt), "ff0000ff", "after clear")
  rt:clearDepth(0.5)
  green(4, 4)
  T.eq(corner(rt), "ff0000ff", "after clearDepth")
  -- clearStencil runs no pair of its own either: outside one it clears the
  -- screen's stencil and leaves the texture alone.
  rt:clearStencil(1)
  green(4, 4)
  T.eq(corner(rt), "ff0000ff", "after clearStencil")
  rt:begin()
  green(4, 4)
  rt:endToLua()
  T.eq(corner(rt), "00ff00ff", "between begin and endToLua")
  ccDrawColor4F(1, 1, 1, 1)
  T.argerr(function() rt:clear(1, 0, 0) end, "clear", 5, "[no object]", "number")
  T.argerr(function() rt:clearStencil("x") end, "clearStencil", 2, "string", "number")
  rt:release()
end)

T.case("an endToLua without its begin is ignored; pairs may nest", function()
  local rt = keep(CCRenderTexture:create(4, 4))
  rt:clear(1, 0, 0, 1)
  T.has(T.said(function() rt:endToLua() end), "no begin to end")
  green(4, 4)
  T.eq(corner(rt), "ff0000ff", "drawing still goes to the screen")
  rt:begin()
  rt:beginWithClear(0, 0, 1, 1)
  rt:endToLua()
  green(4, 4)
  rt:endToLua()
  T.eq(corner(rt), "00ff00ff", "drawn after the inner pair")
  ccDrawSolidRect(ccp(-4, -4), ccp(4, 4), ccc4f(0, 0, 1, 1))
  T.eq(corner(rt), "00ff00ff", "both pairs ended")
  rt:release()
end)

T.case("endToLua's errors name two members", function()
  local rt = CCRenderTexture:create(4, 4)
  T.selferr(function() CCRenderTexture.endToLua(nil) end, "end")
  T.selferr(function() CCRenderTexture.endToLua(T.freedBox("CCRenderTexture")) end, "end")
  T.argerr(function() rt:endToLua(1) end, "endToLua", 2, "number", "[no object]")
  T.argerr(function() CCRenderTexture.endToLua(CCNode:create()) end, "endToLua", 1, "CCNode", "CCRenderTexture")
  T.selferr(function() CCRenderTexture.begin(nil) end, "begin")
end)

T.case("newCCImage: the pixels, top row first, in an image the script owns", function()
  local rt = keep(CCRenderTexture:create(4, 2))
  rt:beginWithClear(0, 0, 1, 1)
  ccDrawSolidRect(ccp(-2, 0), ccp(2, 1), ccc4f(1, 0, 0, 1))
  rt:endToLua()
  local image = rt:newCCImage()
  T.eq(tolua.type(image), "CCImage")
  T.eq(rgba(image, 3, 0), "ff0000ff", "top row")
  T.eq(rgba(image, 3, 1), "0000ffff", "bottom row")
  -- Each call gives a new image; the texture cache makes a texture of one
  -- and keeps no hold on it.
  local other = rt:newCCImage()
  T.eq(rawequal(image, other), false)
  local texture = CCTextureCache:sharedTextureCache():addUIImage(other, "bind_render_texture.image")
  T.eq(texture:getContentSize().width, 4)
  T.eq(texture:getContentSize().height, 2)
  other = nil
  T.fullGC()
  T.eq(CCTextureCache:sharedTextureCache():textureForKey("bind_render_texture.image") ~= nil, true)
  CCTextureCache:sharedTextureCache():removeTextureForKey("bind_render_texture.image")
  -- Images dropped unread: the collector frees each (a leak would show at
  -- the run's end).
  for _ = 1, 8 do rt:newCCImage() end
  T.fullGC()
  T.argerr(function() rt:newCCImage(1) end, "newCCImage", 2, "number", "[no object]")
  T.selferr(function() CCRenderTexture.newCCImage(nil) end, "newCCImage")
  T.selferr(function() CCRenderTexture.newCCImage(T.freedBox("CCRenderTexture")) end, "newCCImage")
  -- Only RGBA8888 reads back as it is; another format says so and reads on.
  local rgb = keep(CCRenderTexture:create(4, 2, kCCTexture2DPixelFormat_RGB565))
  local read
  T.has(T.said(function() read = rgb:newCCImage() end), "only RGBA8888 can be saved as image")
  T.eq(tolua.type(read), "CCImage")
  read = nil
  rgb:release()
  rt:release()
end)

T.case("saveToFile writes the kind its name says, under that very name", function()
  local rt = keep(CCRenderTexture:create(6, 4))
  rt:clear(0, 1, 0, 1)
  local kinds = {
    {"saved.png", "\137PNG"},
    {"saved.jpg", "\255\216\255"},
    -- ".png" anywhere in the name chooses PNG.
    {"saved.png.bak", "\137PNG"},
  }
  for _, k in ipairs(kinds) do
    local path = dir .. k[1]
    T.eq(rt:saveToFile(path), true, k[1])
    local f = assert(io.open(path, "rb"), k[1])
    T.eq(f:read(#k[2]), k[2], k[1])
    f:close()
    local w, h = T.pictureSize(path)
    T.eq(w, 6, k[1])
    T.eq(h, 4, k[1])
  end
  T.eq(rt:saveToFile(dir .. "no/such/folder/saved.png"), false)
  -- The format constants are plain numbers, which no form takes.
  T.raises(function() rt:saveToFile(dir .. "fmt.png", kCCImageFormatPNG) end, "error in function 'saveToFile'.")
  T.raises(function() rt:saveToFile(dir .. "fmt.png", nil) end, "error in function 'saveToFile'.")
  T.eq(io.open(dir .. "fmt.png", "rb"), nil)
  T.argerr(function() rt:saveToFile({}) end, "saveToFile", 2, "table", "string")
  T.selferr(function() CCRenderTexture.saveToFile(nil, dir .. "x.png") end, "saveToFile")
  rt:release()
end)

T.case("getSprite's box is a CCSprite; setSprite holds what it is given", function()
  local rt = keep(CCRenderTexture:create(4, 4))
  local sprite = rt:getSprite()
  T.eq(tolua.type(sprite), "CCSprite")
  T.eq(rawequal(rt:getSprite(), sprite), true)
  local other = CCSprite:create()
  rt:setSprite(other)
  T.eq(rawequal(rt:getSprite(), other), true)
  -- The render texture holds its sprite past the frame's pool.
  T.drainAutorelease()
  T.eq(tolua.isnull(other), false)
  -- A sprite already boxed as its own class keeps that box.
  local label = T.makeLabel()
  rt:setSprite(label)
  T.eq(rawequal(rt:getSprite(), label), true)
  T.eq(tolua.type(rt:getSprite()), "CCLabelTTF")
  rt:setSprite(nil)
  T.eq(rt:getSprite(), nil)
  T.argerr(function() rt:setSprite(CCNode:create()) end, "setSprite", 2, "CCNode", "CCSprite")
  rt:release()
end)
