-- Tile maps from scripts, on a 4 x 4 map of 8-pixel tiles (grid.tmx, tile
-- 0 at (3, 3)) and a 4 x 3 atlas layout: tile flags bit for bit, the map's
-- own containers and records, copies of sizes and rectangles, the released
-- tile map, and the rows that would hand the engine what it cannot use (a
-- number for a tile array, one text for an attribute list, a length past a
-- text's end).
local T = KiteTest
local dir = os.getenv("KITE_PT_DATA")
local grid = dir .. "/grid.tmx"
T.writePng("sheet.png", 32, 16)
local sheet = T.dataDir() .. "/sheet.png"

local same = T.same

local function argerr(fn, member) T.raises(fn, "error in function '" .. member .. "'.", member) end

local function ground()
  local map = CCTMXTiledMap:create(grid)
  return map, map:layerNamed("ground")
end

T.case("the map as the file gives it; lookups that find nothing give nil", function()
  local map, layer = ground()
  T.eq(tolua.type(map), "CCTMXTiledMap")
  T.eq(tolua.type(layer), "CCTMXLayer")
  same({map:getMapSize().width, map:getMapSize().height, map:getTileSize().width}, {4, 4, 8})
  T.eq(map:getMapOrientation(), CCTMXOrientationOrtho)
  T.eq(map:propertyNamed("title"):getCString(), "grid")
  T.eq(layer:getLayerName(), "ground")
  T.eq(layer:propertyNamed("depth"):getCString(), "2")
  same({layer:getLayerSize().width, layer:getMapTileSize().height}, {4, 8})
  T.eq(layer:getLayerOrientation(), CCTMXOrientationOrtho)
  T.eq(map:propertiesForGID(2):valueForKey("solid"):getCString(), "yes")
  local group = map:objectGroupNamed("things")
  same({group:getPositionOffset().x, group:getPositionOffset().y}, {8, 16})
  T.eq(group:getGroupName(), "things")
  T.eq(group:propertyNamed("kind"):getCString(), "chests")
  T.eq(group:objectNamed("chest"):valueForKey("gold"):getCString(), "12")
  T.eq(group:getObjects():count(), 1)
  T.eq(map:getObjectGroups():count(), 1)
  -- Nothing found, including for a nil name.
  for _, c in ipairs({
    {"layerNamed", map, "sky"}, {"layerNamed", map, nil}, {"objectGroupNamed", map, "none"},
    {"propertyNamed", map, "none"}, {"propertyNamed", layer, nil}, {"objectNamed", group, "door"},
    {"objectNamed", group, nil}, {"propertiesForGID", map, 99},
  }) do
    T.eq(c[2][c[1]](c[2], c[3]), nil, c[1] .. "(" .. tostring(c[3]) .. ")")
  end
  -- Nil when the engine cannot build the object.
  T.eq(CCTMXTiledMap:create(dir .. "/none.tmx"), nil)
  T.eq(CCTMXTiledMap:create(nil), nil)
  T.eq(CCTMXTiledMap:createWithXML("<map", dir), nil)
  T.eq(CCTMXTiledMap:createWithXML(nil, nil), nil)
  T.eq(CCTMXMapInfo:formatWithTMXFile(dir .. "/none.tmx"), nil)
  T.eq(CCTMXMapInfo:formatWithXML("not xml", dir), nil)
  T.eq(CCTMXLayer:create(nil, nil, nil), nil)
  T.eq(CCTileMapAtlas:create(sheet, dir .. "/none.tga", 8, 8), nil)
end)

T.case("tile queries: GIDs, sprites, empty cells, cells outside the layer", function()
  local _, layer = ground()
  local cases = {{0, 0, 1}, {3, 0, 4}, {0, 3, 13}, {2, 3, 15}, {3, 3, 0}, {1.9, 1, 6}}
  for _, c in ipairs(cases) do
    T.eq(layer:tileGIDAt(ccp(c[1], c[2])), c[3], c[1] .. "," .. c[2])
  end
  T.eq(layer:tileAt(ccp(3, 3)), nil, "an empty cell has no sprite")
  local s = layer:tileAt(ccp(1, 0))
  T.eq(tolua.type(s), "CCSprite")
  T.eq(rawequal(s, layer:tileAt(ccp(1, 0))), true, "the same sprite each call")
  same({layer:positionAt(ccp(1, 0)).x, layer:positionAt(ccp(1, 0)).y}, {8, 24})
  for _, p in ipairs({{4, 0}, {0, 4}, {-1, 0}, {0, -0.5}}) do
    local gid
    T.has(T.said(function() gid = layer:tileGIDAt(ccp(p[1], p[2])) end), "TMXLayer: invalid position")
    T.eq(gid, 0)
    T.has(T.said(function() T.eq(layer:tileAt(ccp(p[1], p[2])), nil) end), "TMXLayer: invalid position")
  end
  argerr(function() layer:tileAt(nil) end, "tileAt")
  argerr(function() layer:tileGIDAt(nil) end, "tileGIDAt")
end)

T.case("setTileGID: flags pass bit for bit and flip the sprite tileAt gave", function()
  local _, layer = ground()
  local p = ccp(2, 1)
  local sprite = layer:tileAt(p)
  T.eq(sprite:isFlipX(), false)
  layer:setTileGID(3, p, kCCTMXTileHorizontalFlag)
  T.eq(layer:tileGIDAt(p), 3, "the GID without its flags")
  T.eq(sprite:isFlipX(), true, "the sprite tileAt gave before is flipped in x")
  T.eq(sprite:isFlipY(), false)
  -- A sprite tileAt gave follows each later setTileGID of its cell.
  local other = layer:tileAt(ccp(0, 1))
  local cases = {
    {kCCTMXTileVerticalFlag, false, true},
    {kCCTMXTileHorizontalFlag + kCCTMXTileVerticalFlag, true, true},
    {kCCTMXTileHorizontalFlag, true, false},
  }
  for _, c in ipairs(cases) do
    layer:setTileGID(5, ccp(0, 1), c[1])
    T.eq(layer:tileGIDAt(ccp(0, 1)), 5, "flags " .. c[1])
    same({other:isFlipX(), other:isFlipY()}, {c[2], c[3]}, "flags " .. c[1])
  end
  layer:setTileGID(5, ccp(0, 1), kCCFlipedAll)
  T.eq(layer:tileGIDAt(ccp(0, 1)), 5, "all three flags")
  layer:setTileGID(7, ccp(3, 3))
  T.eq(layer:tileGIDAt(ccp(3, 3)), 7, "the two-argument form fills an empty cell")
  layer:setTileGID(-4, ccp(3, 3))
  T.eq(layer:tileGIDAt(ccp(3, 3)), 0, "a negative GID is 0: the cell is cleared")
  argerr(function() layer:setTileGID(3, p, nil) end, "setTileGID")
  argerr(function() layer:setTileGID(3, nil) end, "setTileGID")
  argerr(function() layer:setTileGID(3, p, 1, 2) end, "setTileGID")
  T.eq(layer:tileGIDAt(p), 3, "nothing set by the refused calls")
  layer:removeTileAt(ccp(0, 0))
  T.eq(layer:tileGIDAt(ccp(0, 0)), 0)
  same({kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag, kCCTMXTileDiagonalFlag, kCCFlipedAll, kCCFlippedMask},
       {2147483648, 1073741824, 536870912, 3758096384, 536870911})
end)

T.case("getters give the map's own containers; setters retain, release, and nil clears", function()
  local map, layer = ground()
  -- Held through the collections and frames the leak checks run.
  map:retain()
  map:getProperties():setObject(CCString:create("east"), "wind")
  T.eq(map:propertyNamed("wind"):getCString(), "east", "added through getProperties")
  local groups = map:getObjectGroups()
  T.eq(rawequal(groups, map:getObjectGroups()), true)
  for _, holder in ipairs({map, layer, map:objectGroupNamed("things")}) do
    holder:setProperties(nil)
    T.eq(holder:getProperties(), nil)
    T.eq(holder:propertyNamed("wind"), nil)
    T.noLeaks(function()
      local own = CCDictionary:create()
      own:setObject(CCString:create("v"), "k")
      holder:setProperties(own)
      T.eq(own:retainCount(), 2, "retained by its holder")
      T.eq(holder:propertyNamed("k"):getCString(), "v")
      holder:setProperties(nil)
      T.eq(holder:getProperties(), nil)
      T.eq(own:retainCount(), 1, "released by its holder")
    end)
  end
  local tileset = layer:getTileSet()
  layer:setTileSet(nil)
  T.eq(layer:getTileSet(), nil)
  layer:setTileSet(tileset)
  T.eq(addr(layer:getTileSet()), addr(tileset))
  local group = map:objectGroupNamed("things")
  group:setObjects(CCArray:create())
  T.eq(group:objectNamed("chest"), nil)
  group:setObjects(nil)
  T.eq(group:getObjects(), nil)
  group:setGroupName("renamed")
  T.eq(map:objectGroupNamed("renamed") ~= nil, true)
  group:setGroupName(nil)
  T.eq(group:getGroupName(), "")
  map:setObjectGroups(nil)
  T.eq(map:objectGroupNamed("renamed"), nil)
  layer:setLayerName("top")
  T.eq(map:layerNamed("top") ~= nil, true)
  map:release()
end)

T.case("sizes, points and rectangles come back as new copies", function()
  local map, layer = ground()
  local rows = {
    {map, "MapSize"}, {map, "TileSize"}, {layer, "LayerSize"}, {layer, "MapTileSize"},
  }
  for _, r in ipairs(rows) do
    local a, b = r[1]["get" .. r[2]](r[1]), r[1]["get" .. r[2]](r[1])
    T.eq(rawequal(a, b), false, r[2])
    a.width = 99
    T.eq(r[1]["get" .. r[2]](r[1]).width ~= 99, true, r[2] .. " is a copy")
    r[1]["set" .. r[2]](r[1], CCSizeMake(5, 6))
    T.eq(r[1]["get" .. r[2]](r[1]).width, 5, r[2])
    argerr(function() r[1]["set" .. r[2]](r[1], nil) end, "set" .. r[2])
  end
  local tileset = layer:getTileSet()
  local a, b = tileset:rectForGID(2), tileset:rectForGID(2)
  T.eq(rawequal(a, b), false, "a new rectangle each call")
  same({a.origin.x, a.origin.y, a.size.width, a.size.height}, {8, 0, 8, 8})
  a.origin.x = 50
  T.eq(tileset:rectForGID(2).origin.x, 8, "changing one leaves the tileset")
  T.eq(tileset:rectForGID(-1).origin.x, tileset:rectForGID(0).origin.x, "a negative GID is 0")
  local group = map:objectGroupNamed("things")
  group:setPositionOffset(ccp(1, 2))
  T.eq(group:getPositionOffset().y, 2)
  argerr(function() group:setPositionOffset(nil) end, "setPositionOffset")
end)

T.case("the tile array: setTiles keeps the layer's tiles; releaseMap lets them go", function()
  local _, layer = ground()
  local tiles = layer:getTiles()
  T.eq(type(tiles), "userdata")
  T.eq(rawequal(tiles, layer:getTiles()), true, "an identity only")
  local result
  T.has(T.said(function() result = layer:setTiles(7) end), "is no tile array")
  T.eq(result, 7)
  T.eq(layer:setTiles(-3), 0, "the unsigned value it converts to")
  T.eq(rawequal(layer:getTiles(), tiles), true, "the same array")
  T.eq(layer:tileGIDAt(ccp(2, 0)), 3, "the tiles intact")
  layer:releaseMap()
  T.eq(layer:getTiles(), nil)
  local gid
  T.has(T.said(function() gid = layer:tileGIDAt(ccp(2, 0)) end), "TMXLayer: the tiles map has been released")
  T.eq(gid, 0)
  T.has(T.said(function() layer:setTileGID(2, ccp(2, 0)) end), "TMXLayer: the tiles map has been released")
  T.has(T.said(function() T.eq(layer:tileAt(ccp(2, 0)), nil) end), "the tiles map has been released")
  T.has(T.said(function() layer:removeTileAt(ccp(2, 0)) end), "the tiles map has been released")
end)

T.case("the map info's reader rows as a reader would call them", function()
  local info = CCTMXMapInfo:formatWithTMXFile(grid)
  T.eq(tolua.type(info), "CCTMXMapInfo")
  T.eq(info:getLayers():count(), 1)
  T.eq(info:getTilesets():count(), 1)
  T.eq(info:getTMXFileName() ~= "", true)
  -- The one text is the only attribute name, with an empty value; it comes back.
  T.eq(info:startElement(nil, "map", "x"), "x")
  T.eq(info:getParentElement(), TMXPropertyMap)
  T.eq(info:startElement(nil, nil, "x"), "x", "no element name: nothing read")
  T.eq(info:startElement(nil, "map", nil), nil)
  info:endElement(nil, "map")
  info:endElement(nil, nil)
  -- Text is kept only while storing, and never more than it has.
  info:setCurrentString("")
  info:setStoringCharacters(false)
  info:textHandler(nil, "zz", 2)
  T.eq(info:getCurrentString(), "")
  info:setStoringCharacters(true)
  T.eq(info:getStoringCharacters(), true)
  local cases = {{"ab", 100, "ab"}, {"cd", 1, "abc"}, {"ef", -5, "abc"}, {"gh", 0, "abc"}, {nil, 4, "abc"}}
  for _, c in ipairs(cases) do
    info:textHandler(nil, c[1], c[2])
    T.eq(info:getCurrentString(), c[3], tostring(c[1]) .. " " .. c[2])
  end
  info:setCurrentString(nil)
  T.eq(info:getCurrentString(), "")
  -- The plain fields.
  info:setParentGID(-2)
  T.eq(info:getParentGID(), 0)
  info:setParentGID(4294967295)
  T.eq(info:getParentGID(), 4294967295)
  info:setLayerAttribs(TMXLayerAttribBase64 + TMXLayerAttribZlib)
  T.eq(info:getLayerAttribs(), 10)
  info:setOrientation(CCTMXOrientationIso)
  T.eq(info:getOrientation(), 2)
  info:setTMXFileName(nil)
  T.eq(info:getTMXFileName(), "")
  info:setTileProperties(nil)
  T.eq(info:getTileProperties(), nil)
  for _, name in ipairs({"Layers", "Tilesets", "ObjectGroups"}) do
    info["set" .. name](info, nil)
    T.eq(info["get" .. name](info), nil, name)
  end
  T.eq(info:parseXMLFile(dir .. "/none.tmx"), false)
  T.eq(info:parseXMLString(nil), false)
  local fresh = CCTMXMapInfo:formatWithXML(io.open(grid):read("*a"), dir)
  T.eq(fresh:getLayers():count(), 1)
  local layerInfo = fresh:getLayers():objectAtIndex(0)
  layerInfo = tolua.cast(layerInfo, "CCTMXLayerInfo")
  T.eq(tolua.cast(layerInfo:getProperties():objectForKey("depth"), "CCString"):getCString(), "2")
  layerInfo:setProperties(nil)
  T.eq(layerInfo:getProperties(), nil)
  local tileset = tolua.cast(fresh:getTilesets():objectAtIndex(0), "CCTMXTilesetInfo")
  local layer = CCTMXLayer:create(tileset, layerInfo, fresh)
  T.eq(layer:tileGIDAt(ccp(1, 1)), 6)
end)

T.case("the atlas map: tile copies, the red channel, cells outside, the released map", function()
  local atlas = CCTileMapAtlas:create(sheet, dir .. "/layout4x3.tga", 8, 8)
  T.eq(tolua.type(atlas), "CCTileMapAtlas")
  local c = atlas:tileAt(ccg(1, 0))
  T.eq(tolua.type(c), "ccColor3B")
  same({c.r, c.g, c.b}, {2, 0, 0})
  c.r = 9
  T.eq(atlas:tileAt(ccg(1, 0)).r, 2, "a copy")
  T.eq(atlas:tileAt(ccg(0, 2)).r, 1)
  atlas:setTile(ccc3(3, 0, 0), ccg(0, 2))
  T.eq(atlas:tileAt(ccg(0, 2)).r, 3)
  atlas:setTile(ccc3(3, 0, 0), ccg(2, 1))
  T.eq(atlas:tileAt(ccg(2, 1)).r, 0, "an empty cell has no quad to change")
  T.has(T.said(function() atlas:setTile(ccc3(0, 5, 5), ccg(1, 0)) end), "R component must be non 0")
  T.eq(atlas:tileAt(ccg(1, 0)).r, 2)
  T.has(T.said(function() atlas:tileAt(ccg(4, 0)) end), "Invalid position.x")
  T.has(T.said(function() atlas:setTile(ccc3(1, 0, 0), ccg(0, 3)) end), "Invalid position.y")
  argerr(function() atlas:setTile(nil, ccg(0, 0)) end, "setTile")
  atlas:releaseMap()
  T.has(T.said(function() atlas:tileAt(ccg(1, 0)) end), "tgaInfo must")
  T.has(T.said(function() atlas:setTile(ccc3(1, 0, 0), ccg(1, 0)) end), "must not be nil")
  T.eq(CCTileMapAtlas:create(nil, nil, 8, 8), nil)
end)

T.case("constants", function()
  same({CCTMXOrientationOrtho, CCTMXOrientationHex, CCTMXOrientationIso}, {0, 1, 2})
  same({TMXLayerAttribNone, TMXLayerAttribBase64, TMXLayerAttribGzip, TMXLayerAttribZlib}, {1, 2, 4, 8})
  same({TMXPropertyNone, TMXPropertyMap, TMXPropertyLayer, TMXPropertyObjectGroup, TMXPropertyObject,
        TMXPropertyTile}, {0, 1, 2, 3, 4, 5})
end)
