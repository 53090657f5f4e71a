-- The world's interface, built by calls: the bag and music buttons, the
-- volume slider, the names check box, the day's progress bar, the chat line
-- and the line of news. Everything else in the game talks to it through
-- the few methods at the end (showChat, announce, update), so a layout file
-- can build the same controls in place of UI.build without the rest
-- changing. A touch that no control takes walks the hero there.
--
-- Places are in the interface's points, the view's centre at 0,0.
local UI = {}
UI.__index = UI

local FONT = "Arial"
local ITEMS = {"Rope", "Lantern", "Bread", "Map of the meadow", "Old key", "Flint"}
local DAY = 60             -- seconds of the day the progress bar shows
local WHITE, GOLD = ccc3(255, 255, 255), ccc3(255, 224, 128)

-- The interface's pictures come with the update, into the resource root;
-- the controls read them as files from there.
local function picture(name)
  local root = CCDirector:sharedDirector():getResourceRootPath()
  if root:sub(-1) ~= "/" then root = root .. "/" end
  return root .. "res/ui/" .. name .. ".png"
end

local function scale9(name)
  return CCScale9Sprite:create(picture(name))
end

local function button(title, w, h)
  local b = CCControlButton:create(title, FONT, 18)
  b:setBackgroundSpriteForState(scale9("button"), CCControlStateNormal)
  b:setTitleColorForState(WHITE, CCControlStateNormal)
  b:setTitleColorForState(GOLD, CCControlStateHighlighted)
  b:setPreferredSize(CCSizeMake(w, h))
  return b
end

function UI.new(game, world)
  local self = setmetatable({game = game, world = world, musicOn = false, clock = 0}, UI)
  self.layer = CCLayer:create()
  self:build()
  -- After the controls, which take their touches first: the ground.
  self.layer:registerScriptTouchHandler(function(event, x, y) return self:touch(event, x, y) end, false, 10, false)
  self.layer:setTouchEnabled(true)
  -- The day's clock: a tick every second fills the bar by its share.
  self.quests = TimerQuest:new()
  self.quests:AddRunTimesQuest(function() self:tick() end, 1, DAY)
  return self
end

function UI:build()
  local size = CCDirector:sharedDirector():getWinSize()
  local left, top, right, bottom = -size.width / 2, size.height / 2, size.width / 2, -size.height / 2
  self.size = size

  self.bag = button("Bag", 90, 36)
  self.bag:setPosition(right - 60, top - 30)
  self.bag:addTargetWithActionForControlEvents(function() self:toggleBag() end, CCControlEventTouchUpInside)
  self.layer:addChild(self.bag)

  self.music = button("Music off", 120, 36)
  self.music:setPosition(right - 180, top - 30)
  self.music:addTargetWithActionForControlEvents(function() self:toggleMusic() end, CCControlEventTouchUpInside)
  self.layer:addChild(self.music)

  self.town = button("Town", 90, 36)
  self.town:setPosition(right - 60, top - 74)
  self.town:addTargetWithActionForControlEvents(function() self.game.toTown() end, CCControlEventTouchUpInside)
  self.layer:addChild(self.town)

  self.volume = CCControlSlider:create(picture("track"), picture("fill"), picture("thumb"))
  self.volume:setMinimumValue(0)
  self.volume:setMaximumValue(1)
  self.volume:setValue(0.5)
  self.volume:setPosition(left + 120, top - 30)
  self.volume:addTargetWithActionForControlEvents(function()
    SimpleAudioEngine:sharedEngine():setBackgroundMusicVolume(self.volume:getValue())
  end, CCControlEventValueChanged)
  self.layer:addChild(self.volume)

  local textures = CCTextureCache:sharedTextureCache()
  self.names = CCControlCheckButton:create(CCLabelTTF:create("Names", FONT, 16),
                                           CCSprite:createWithTexture(textures:addImage(picture("box"))),
                                           CCSprite:createWithTexture(textures:addImage(picture("tick"))))
  self.names:setPosition(left + 40, top - 64)
  self.names:setSelected(true)
  self.layer:addChild(self.names)

  self.day = CCProgressTimer:create(CCSprite:createWithTexture(textures:addImage(picture("fill"))))
  self.day:setType(kCCProgressTimerTypeBar)
  self.day:setMidpoint(ccp(0, 0.5))
  self.day:setBarChangeRate(ccp(1, 0))
  self.day:setPercentage(0)
  self.day:setPosition(0, top - 20)
  self.layer:addChild(self.day)

  self.chat = CCEditBox:create(CCSizeMake(300, 32), scale9("field"))
  self.chat:setPlaceHolder("Say something")
  self.chat:setPosition(0, top - 60)
  self.chat:registerEditBoxScriptHandler(function(code) if code == eEditBoxReturn then self:say() end end)
  self.layer:addChild(self.chat)

  self.log = CCControlRichLabel:create(CCSizeMake(420, 60), "")
  self.log:setDefaultFontSize(16)
  self.log:setPosition(left + 20, top - 160)
  self.layer:addChild(self.log)
end

function UI:toggleBag()
  if self.panel then
    self.panel:removeFromParentAndCleanup(true)
    self.panel = nil
    self.game.say("bag closed")
    return
  end
  self.panel = CCLayerColor:create(ccc4(20, 20, 30, 220), 220, 200)
  self.panel:setPosition(self.size.width / 2 - 240, self.size.height / 2 - 310)
  local list = CCControlScrollView:create(CCSizeMake(200, 180), CCSizeMake(200, 30), #ITEMS)
  list:setPosition(10, 10)
  list:registerCellAtIndexScriptCallback(function(index, cell)
    cell:removeAllChildrenWithCleanup(true)
    local band = CCLayerColor:create(index % 2 == 0 and ccc4(60, 60, 90, 255) or ccc4(45, 45, 70, 255), 200, 28)
    cell:addChild(band)
    local label = CCControlRichLabel:create(CCSizeMake(190, 28), ITEMS[index + 1])
    label:setDefaultFontSize(16)
    label:setPosition(5, 0)
    cell:addChild(label)
  end)
  self.panel:addChild(list)
  list:reloadData()
  self.layer:addChild(self.panel)
  self.game.say("bag open " .. #ITEMS)
end

function UI:toggleMusic()
  local audio = SimpleAudioEngine:sharedEngine()
  self.musicOn = not self.musicOn
  if self.musicOn then
    audio:playBackgroundMusic("res/audio/palvorin_theme.xx", true)
  else
    audio:stopBackgroundMusic()
  end
  self.music:setTitleForState(CCString:create(self.musicOn and "Music on" or "Music off"), CCControlStateNormal)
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
  self.day:setPercentage(100 * self.clock / DAY)
end

-- What the rest of the game asks of the interface.
function UI:showChat(text)
  self.log:setString("<font color='#A0E0FF'>you:</font> " .. text)
  self.log:needsLayout()
end

function UI:announce(text)
  self.log:setString(text)
  self.log:needsLayout()
end

function UI:update(dt)
  if not self.quests then return end
  self.now = (self.now or 0) + dt
  self.quests:Update(self.now, dt)
end

function UI:close()
  self.quests:Stop()
  self.quests:delete()
  self.quests = nil
end

return UI
