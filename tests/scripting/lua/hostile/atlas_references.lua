local T = KiteTest
-- A script's reference into an atlas's quads (getQuads) must never outlive
-- the memory it points into: it holds the atlas while it lives, and once a
-- resize has moved the quads it (and every field reference taken through
-- it) raises an error instead of writing.
local dir = T.dataDir()
T.setBundle(dir)
T.writePng("tex.png", 8, 8)
local tex = CCTextureCache:sharedTextureCache():addImage("tex.png")
local removed = "Attempt to call a cpp-removed object(NULL)."

local moves = {
  { "resizeCapacity(5000)", function(atlas) atlas:resizeCapacity(5000) end },
  { "resizeCapacity(1)", function(atlas) atlas:resizeCapacity(1) end },
  { "setQuads", function(atlas) atlas:setQuads(atlas:getQuads()) end },
}

for _, m in ipairs(moves) do
  local how, move = m[1], m[2]
  T.case("references taken before " .. how .. " raise an error instead of writing", function()
    local atlas = CCTextureAtlas:createWithTexture(tex, 4)
    local q = atlas:getQuads()
    local tl = q.tl
    local vertices = q.tl.vertices
    q.tl.vertices.x = 1
    move(atlas)
    T.err(function() q.tl.vertices.x = 123 end, removed)
    T.err(function() return tl.vertices end, removed)
    T.err(function() vertices.x = 123 end, removed)
    T.eq(tolua.isnull(q), true)
    -- A reference taken afterwards reaches the moved quads.
    local fresh = atlas:getQuads()
    T.eq(tolua.isnull(fresh), false)
    fresh.tl.vertices.x = 7
    T.eq(atlas:getQuads().tl.vertices.x, 7)
  end)
end

T.case("a reference holds its atlas after the script let the atlas go", function()
  local atlas = CCTextureAtlas:createWithTexture(tex, 4)
  -- In a function of its own, so no register of this one keeps a box.
  local function use()
    local q = atlas:getQuads()
    T.drainAutorelease()
    T.eq(tolua.isnull(atlas), false, "held by the reference")
    q.tl.vertices.x = 123
    T.eq(q.tl.vertices.x, 123)
  end
  use()
  -- Field references hold the reference, which holds the atlas; a box with
  -- a finalizer leaves a weak table a collection after it dies, so each
  -- link takes a few collections.
  for _ = 1, 8 do T.fullGC() end
  T.eq(tolua.isnull(atlas), true, "gone with the reference")
end)

T.case("a resize that changes nothing keeps the references", function()
  local atlas = CCTextureAtlas:createWithTexture(tex, 4)
  local q = atlas:getQuads()
  atlas:resizeCapacity(4)
  q.tl.vertices.y = 3
  T.eq(atlas:getQuads().tl.vertices.y, 3)
  -- Refused past the cap: nothing moved, nothing withdrawn.
  T.eq(atlas:resizeCapacity(4294967295), false)
  T.eq(q.tl.vertices.y, 3)
end)

T.case("a withdrawn field reference is refused where a value is read from it", function()
  local atlas = CCTextureAtlas:createWithTexture(tex, 4)
  local q = atlas:getQuads()
  local colour = q.tl.colors
  local corner = q.bl.vertices
  atlas:resizeCapacity(8)
  T.argerr(function() return CCLayerColor:create(colour) end, "create", 2, "ccColor4B", "value")
  local fresh = atlas:getQuads()
  local ok, message = pcall(function() fresh.tl.vertices = corner end)
  T.eq(ok, false)
  T.eq(tostring(message):find("invalid type in variable assignment", 1, true) ~= nil, true, tostring(message))
end)
