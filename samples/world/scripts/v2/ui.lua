-- The world's interface: the layout res/ui/hud.layout with its texts from
-- the language table (res/ui/words.xml), both delivered with the update.
-- The table loads first, since the layout takes its texts from it while it
-- is built; then the layout, whose controls this file wires to the game:
-- the bag and music buttons, the volume slider, the names check button,
-- the day's progress bar, the chat line and the line of news. Everything
-- else in the game talks to the interface through the few methods at the
-- end (showChat, announce, update). A touch that no control takes walks the
-- hero there.
local UI = {}
UI.__index = UI

local WORDS = "res/ui/words.xml"
local LAYOUT = "res/ui/hud.layout"
local ITEMS = {"Rope", "Lantern", "Bread", "Map of the meadow", "Old key", "Flint"}
local DAY = 60             -- seconds of the day the progress bar shows
-- The interface's parts, each a top-level control of the layout: a part
-- that covers the hero goes see-through (SHEER of 255) while it does. The
-- camera is held to the map, so at the map's edges and corners the hero
-- walks under the interface's bands.
local PARTS = {"volume", "names", "dayName", "day", "music", "bag", "town", "bagPanel", "log", "chatBack", "chat"}
local SHEER = 80

-- The progress bar's picture comes with the update, into the resource
-- root; the texture cache reads it as a file from there.
local function picture(name)
  local root = CCDirector:sharedDirector():getResourceRootPath()
  if root:sub(-1) ~= "/" then root = root .. "/" end
  return root .. "res/ui/" .. name .. ".png"
end

function UI.new(game, world)
  local self = setmetatable({game = game, world = world, musicOn = false, clock = 0, volumeSaid = 50,
                              sheer = {}}, UI)
  -- The interface's group covers the whole view: a layer is the view's size
  -- and takes touches only inside its own rectangle, and the view's origin
  -- is its centre, so a layer laid from the origin would hear only the
  -- top-right quarter of the view. Centred on the origin it hears all of it.
  self.layer = CCLayer:create()
  self.layer:ignoreAnchorPointForPosition(false)
  -- After the controls, which take their touches first: the ground.
  self.layer:registerScriptTouchHandler(function(event, x, y) return self:touch(event, x, y) end, false, 10, false)
  self.layer:setTouchEnabled(true)
  -- The day's clock: a tick every second fills the bar by its share.
  self.quests = TimerQuest:new()
  self.quests:AddRunTimesQuest(function() self:tick() end, 1, DAY)
  self:load()
  return self
end

function UI:load()
  CCLanguageManager:loadLanguageFile(WORDS, function(loaded)
    if not loaded then CCLuaLog(LL_ERROR, "world: no interface texts in " .. WORDS) end
    if self.hud or not self.quests then return end
    CCControlLayoutAuxiliary:LoadControlLayoutforfile(LAYOUT, function(layout) self:wire(layout) end)
  end)
end

-- The layout has been built: put it in the group and hook its controls up.
function UI:wire(layout)
  if not self.quests then return end
  local function control(name)
    local found = layout:getControl(name)
    if not found then CCLuaLog(LL_ERROR, "world: the interface has no " .. name) end
    return found
  end
  self.hud = layout:getRootCtrl()
  self.layer:addChild(self.hud)

  self.bag = control("bag")
  self.bag:addTargetWithActionForControlEvents(function() self:toggleBag() end, CCControlEventTouchUpInside)
  self.music = control("music")
  self.music:addTargetWithActionForControlEvents(function() self:toggleMusic() end, CCControlEventTouchUpInside)
  self.town = control("town")
  self.town:addTargetWithActionForControlEvents(function() self.game.toTown() end, CCControlEventTouchUpInside)

  -- Every set value sends value-changed, also the ones of the slider's own
  -- pictures arriving: only a change of the whole percent is news.
  self.volume = control("volume")
  self.volume:addTargetWithActionForControlEvents(function()
    local value = self.volume:getValue()
    SimpleAudioEngine:sharedEngine():setBackgroundMusicVolume(value)
    local percent = math.floor(value * 100 + 0.5)
    if percent ~= self.volumeSaid then
      self.volumeSaid = percent
      self.game.say("volume " .. percent)
    end
  end, CCControlEventValueChanged)

  -- The names over the things the map has reported near.
  self.names = control("names")
  self.names:addTargetWithActionForControlEvents(function()
    self.world:showNames(self.names:isSelected())
    self.game.say("names " .. (self.names:isSelected() and "on" or "off"))
  end, CCControlEventValueChanged)

  local textures = CCTextureCache:sharedTextureCache()
  self.day = CCProgressTimer:create(CCSprite:createWithTexture(textures:addImage(picture("fill"))))
  self.day:setType(kCCProgressTimerTypeBar)
  self.day:setMidpoint(ccp(0, 0.5))
  self.day:setBarChangeRate(ccp(1, 0))
  self.day:setPercentage(100 * self.clock / DAY)
  control("day"):addChild(self.day)

  self.chat = control("chat")
  self.chat:registerEditBoxScriptHandler(function(code) if code == eEditBoxReturn then self:say() end end)

  self.log = control("log")
  if self.pending then self:announce(self.pending) end
  self.panel = control("bagPanel")
  self.items = control("items")
  self.items:registerCellAtIndexScriptCallback(function(index, cell)
    cell:removeAllChildrenWithCleanup(true)
    local band = CCLayerColor:create(index % 2 == 0 and ccc4(60, 60, 90, 255) or ccc4(45, 45, 70, 255), 200, 28)
    cell:addChild(band)
    local label = CCControlRichLabel:create(CCSizeMake(190, 28), ITEMS[index + 1])
    label:setDefaultFontSize(16)
    label:setPosition(5, 0)
    cell:addChild(label)
    -- The panel's own fade reaches its backing, not the list's cells: they
    -- take it as they are made (uncover has them made again).
    local opacity = self.sheer.bagPanel and SHEER or 255
    band:setOpacity(opacity)
    label:setOpacity(opacity)
  end)
  self.parts = {}
  for _, name in ipairs(PARTS) do self.parts[name] = control(name) end
  self.game.say("interface loaded")
end

function UI:toggleBag()
  local open = not self.panel:isVisible()
  if open then self.items:reloadData() end
  self.panel:setVisible(open)
  self.game.say(open and ("bag open " .. #ITEMS) or "bag closed")
end

-- The button shows its selected title ("Music on") while the music plays.
function UI:toggleMusic()
  local audio = SimpleAudioEngine:sharedEngine()
  self.musicOn = not self.musicOn
  if self.musicOn then
    audio:playBackgroundMusic("res/audio/palvorin_theme.xx", true)
  else
    audio:stopBackgroundMusic()
  end
  self.music:setSelected(self.musicOn)
  self.game.say("music " .. (self.musicOn and "on" or "off"))
end

function UI:say()
  local text = self.chat:getText()
  if text and text ~= "" and self.game.sendChat(text) then self.chat:setText("") end
end

function UI:touch(event, x, y)
  if event == CCTOUCHBEGAN then return true end
  if event == CCTOUCHENDED then self.world:walkTo(self.world:groundAt(x, y)) end
  return true
end

function UI:tick()
  self.clock = self.clock + 1
  if self.day then self.day:setPercentage(100 * self.clock / DAY) end
end

-- What the rest of the game asks of the interface. A line that comes
-- before the layout has been built is kept for it; names show until the
-- layout's box says otherwise.
function UI:namesShown()
  return not self.names or self.names:isSelected()
end

function UI:showChat(text)
  self:announce("<font color='#A0E0FF'>you:</font> " .. text)
end

function UI:announce(text)
  if not self.log then
    self.pending = text
    return
  end
  self.log:setString(text)
  self.log:needsLayout()
end

function UI:update(dt)
  if not self.quests then return end
  self.now = (self.now or 0) + dt
  self.quests:Update(self.now, dt)
  self:uncover(self.world:heroOnView())
end

-- The box a control covers in the layout's root (view pixels from the
-- view's lower-left corner), with its children's: a container may have no
-- size of its own.
local function cover(control)
  local own = control:boundingBox()
  local left, bottom = own:getMinX(), own:getMinY()
  local right, top = own:getMaxX(), own:getMaxY()
  local children = control:getChildren()
  for i = 0, (children and children:count() or 0) - 1 do
    local child = tolua.cast(children:objectAtIndex(i), "CCNode"):boundingBox()
    left = math.min(left, own:getMinX() + child:getMinX())
    bottom = math.min(bottom, own:getMinY() + child:getMinY())
    right = math.max(right, own:getMinX() + child:getMaxX())
    top = math.max(top, own:getMinY() + child:getMaxY())
  end
  return left, bottom, right, top
end

-- Every shown part over the hero's box (left, bottom, right, top in view
-- pixels) goes see-through, the others solid again.
function UI:uncover(left, bottom, right, top)
  if not self.parts then return end
  for name, part in pairs(self.parts) do
    local l, b, r, t = cover(part)
    local over = part:isVisible() and l < right and left < r and b < top and bottom < t
    if over ~= (self.sheer[name] or false) then
      self.sheer[name] = over
      local opacity = over and SHEER or 255
      part:setOpacity(opacity)
      if name == "day" and self.day then self.day:setOpacity(opacity) end
      if name == "bagPanel" and part:isVisible() then self.items:reloadData() end
    end
  end
end

function UI:close()
  self.quests:Stop()
  self.quests:delete()
  self.quests = nil
end

return UI
