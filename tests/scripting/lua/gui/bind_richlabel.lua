-- The rich label, the csprite nine-slice sprite, the joystick, the panel and
-- clipper and the language table from scripts: the label's create and init
-- chains, texts and font names a nil leaves alone, whole font sizes, the
-- sub-controls that log their nil, one link handler at a time and its call
-- with the link's target on a tap; the joystick's unit direction under a
-- drag; the language loader's handler position that must be written, its
-- false for no path and its call after a load or a missing file.
local T = KiteTest
local said, has = T.saidTagged, T.has

T.setBundle(T.dataDir())
T.buildCsprite([[
scale 100
texture png 16x16 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFFFF
sprite base loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,16,16 offset=0,0 orig=16,16
sprite thumb loop=0 delay=100 sort=0,0
frame tex=0 px=0,0,8,8 offset=0,0 orig=8,8
]], "ui/stick.csprite")
T.servePack("/ui|/lang")
T.stepFrames(1)
local freshScene = T.freshScene

T.case("rich label: create and init choose by (size, text)", function()
  T.noLeaks(function()
    local plain = CCControlRichLabel:create()
    T.eq(tolua.type(plain), "CCControlRichLabel")
    T.eq(plain:getString(), "")
    local sized = CCControlRichLabel:create(CCSizeMake(50, 20), "hello")
    T.eq(sized:getString(), "hello")
    T.eq(plain:init(), true)
    T.eq(plain:init(CCSizeMake(30, 10), "again"), true)
    T.eq(plain:getString(), "again")
    -- A nil size selects no form with a size: the no-argument form's error.
    T.raises(function() CCControlRichLabel:create(nil, "x") end, "error in function 'create'.")
    T.raises(function() plain:init(nil, "x") end, "error in function 'init'.")
    T.raises(function() CCControlRichLabel:create(CCSizeMake(1, 1)) end, "error in function 'create'.")
  end)
end)

T.case("rich label: nil texts keep, sizes are whole", function()
  T.noLeaks(function()
    local label = CCControlRichLabel:create(CCSizeMake(50, 20), "kept")
    label:setString(nil)
    T.eq(label:getString(), "kept")
    label:setDefaultFontName("Courier")
    label:setDefaultFontName(nil)
    T.eq(label:getDefaultFontName(), "Courier")
    -- (value given, value read back)
    local sizes = {{12.5, 12}, {12, 12}, {0.9, 0}}
    for _, s in ipairs(sizes) do
      label:setDefaultFontSize(s[1])
      T.eq(label:getDefaultFontSize(), s[2], "font size " .. s[1])
    end
    label:setLineSpacing(3.7)
    T.eq(label:getLineSpacing(), 3)
    T.raises(function() label:setString({}) end, "error in function 'setString'.")
  end)
end)

T.case("rich label: sub-controls by index and name, nil with a line", function()
  T.noLeaks(function()
    local label = CCControlRichLabel:create(CCSizeMake(200, 40), "one<br>two")
    local size = label:getRenderSize()
    T.eq(size.height > 0, true)
    T.eq(tolua.type(label:getSubControlByIndex(0)) ~= "nil", true)
    T.eq(label:getTextByIndex(0), "one")
    T.eq(tolua.type(label:getSubControlByName("two")), tolua.type(label:getSubControlByIndex(1)))
    -- Past the pieces: nil, with a line for the two sub-control getters.
    local got = {}
    local text = said(function() got[1] = label:getSubControlByIndex(2) end)
    has(text, "(Error): ## getSubControlByIndex return nil")
    text = said(function() got[2] = label:getSubControlByName("three") end)
    has(text, "(Error): ## getSubControlByName return nil")
    text = said(function() got[3] = label:getTextByIndex(2) end)
    T.eq(text, "")
    T.same({got[1], got[2], got[3]}, {nil, nil, nil})
    -- The largest index reads nothing; -1 saturates to the first.
    T.eq(label:getSubControlByIndex(4294967295), nil)
    T.eq(label:getTextByIndex(-1), "one")
  end)
end)

T.case("rich label: one link handler at a time; a tap calls it with the target", function()
  local scene = freshScene()
  T.noLeaks(function()
    local label = CCControlRichLabel:create(CCSizeMake(64, 64), "<a href='go/north'>link</a>")
    label:setPosition(-32, -32)
    scene:addChild(label)
    T.stepFrames(2)
    local base = T.handlerCount()
    local journal = {}
    local first = label:addLinkTouchEventHandler(function(href) journal[#journal + 1] = "first " .. href end)
    T.eq(first > 0, true)
    local second = label:addLinkTouchEventHandler(function(href) journal[#journal + 1] = "second " .. href end)
    T.eq(second ~= first, true)
    T.eq(T.handlerCount(), base + 1, "the first handler is released")
    -- The link's middle, in view pixels (origin top left, world origin at 32, 32).
    local link = label:getSubControlByIndex(0)
    local s = link:getContentSize()
    local mid = link:convertToWorldSpace(ccp(s.width / 2, s.height / 2))
    local x, y = 32 + mid.x, 32 - mid.y
    T.injectTouch(CCTOUCHBEGAN, 1, x, y)
    T.injectTouch(CCTOUCHENDED, 1, x, y)
    T.stepFrames(1)
    T.same(journal, {"second go/north"})
    -- The argument is taken and ignored; two are the error.
    T.raises(function() label:removeTouchLinkEventHandler(second, 1) end,
             "error in function 'removeTouchLinkEventHandler'.")
    label:removeTouchLinkEventHandler("anything")
    T.eq(T.handlerCount(), base)
    T.injectTouch(CCTOUCHBEGAN, 1, x, y)
    T.injectTouch(CCTOUCHENDED, 1, x, y)
    T.stepFrames(1)
    T.eq(#journal, 1)
    label:removeTouchLinkEventHandler()
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("the csprite nine-slice sprite, the panel and the clipper", function()
  T.noLeaks(function()
    local sprite = CCScale9SpriteUI:createWithResCSpriteLoader("/ui/stick.csprite", "base")
    T.eq(tolua.type(sprite), "CCScale9SpriteUI")
    T.same({sprite:getResName(), sprite:getImageName()}, {"/ui/stick.csprite", "base"})
    -- The nine-slice functions reach it.
    sprite:setPreferredSize(CCSizeMake(30, 10))
    T.eq(tolua.type(CCControlPanel:create()), "CCControlPanel")
    T.eq(tolua.type(CCControlClipper:create()), "CCControlClipper")
    T.raises(function() CCControlPanel:create(1) end, "error in function 'create'.")
  end)
end)

T.case("joystick: a drag gives a unit direction, a new point each call", function()
  local scene = freshScene()
  T.noLeaks(function()
    T.raises(function() CCJoystick:Create(nil, 20, "/ui/stick.csprite", "base", "thumb") end,
             "error in function 'Create'.")
    local stick = CCJoystick:Create(ccp(0, 0), 20, "/ui/stick.csprite", "base", "thumb")
    T.eq(tolua.type(stick), "CCJoystick")
    T.eq(stick:isActive(), true)
    T.eq(stick:isFollowTouch(), true)
    stick:setFollowTouch(false)
    T.eq(stick:isFollowTouch(), false)
    stick:setFollowTouch(true)
    stick:setTrackBoundbox(CCRectMake(-1000, -1000, 2000, 2000))
    scene:addChild(stick)
    T.stepFrames(1)
    local a = stick:getDirection()
    T.same({a.x, a.y}, {0, 0})
    T.injectTouch(CCTOUCHBEGAN, 1, 20, 20)
    T.injectTouch(CCTOUCHMOVED, 1, 50, 45)
    T.stepFrames(1)
    local d = stick:getDirection()
    T.near(math.sqrt(d.x * d.x + d.y * d.y), 1, 1e-5)
    T.eq(d.x > 0, true)
    T.eq(stick:getVelocity() > 0, true)
    local again = stick:getDirection()
    T.eq(rawequal(d, again), false)
    d.x = 99
    T.eq(stick:getDirection().x == 99, false)
    T.injectTouch(CCTOUCHENDED, 1, 50, 45)
    T.stepFrames(1)
    stick:setActive(false)
    T.eq(stick:isActive(), false)
    scene:removeAllChildrenWithCleanup(true)
  end)
end)

T.case("language table: the handler position is written; nil, missing and loaded files", function()
  T.writeDeflated("lang/words.xml", '<root><words key="hi">Hello</words></root>')
  T.noLeaks(function()
    T.raises(function() CCLanguageManager:loadLanguageFile("words.xml") end,
             "error in function 'loadLanguageFile'.")
    T.raises(function() CCLanguageManager.isLoaded(nil) end, "error in function 'isLoaded'.")
    local journal = {}
    local function note(ok) journal[#journal + 1] = tostring(ok) end
    -- No path: false, nothing started; the handler is held all the same.
    T.eq(CCLanguageManager:loadLanguageFile(nil, note), false)
    T.eq(CCLanguageManager:isLoaded(), true)
    T.stepFrames(2)
    T.eq(#journal, 0)
    -- (path, what the handler is told)
    local files = {{"/lang/missing.xml", "false"}, {"/lang/words.xml", "true"}}
    for _, f in ipairs(files) do
      journal = {}
      T.eq(CCLanguageManager:loadLanguageFile(f[1], note), true)
      T.stepUntil(function() return #journal > 0 end)
      T.same(journal, {f[2]}, f[1])
      -- Held after a failed load too.
      T.eq(CCLanguageManager:isLoaded(), true)
    end
    -- Without a handler: the held one is released and nothing is told.
    journal = {}
    T.eq(CCLanguageManager:loadLanguageFile("/lang/words.xml", nil), true)
    T.eq(CCLanguageManager:isLoaded(), false)
    T.stepFrames(5)
    T.eq(#journal, 0)
  end)
end)

T.case("rich label: a link handler that rewrites or drops its label", function()
  local scene = freshScene()
  T.noLeaks(function()
    local label = CCControlRichLabel:create(CCSizeMake(64, 64), "<a href='first'>link</a>")
    label:setPosition(-32, -32)
    scene:addChild(label)
    T.stepFrames(2)
    local link = label:getSubControlByIndex(0)
    local s = link:getContentSize()
    local mid = link:convertToWorldSpace(ccp(s.width / 2, s.height / 2))
    local x, y = 32 + mid.x, 32 - mid.y
    local journal = {}
    label:addLinkTouchEventHandler(function(href)
      journal[#journal + 1] = href
      if href == "first" then
        -- The link being dispatched goes with the old text.
        label:setString("<a href='second'>link</a>")
      else
        label:removeFromParentAndCleanup(true)
      end
    end)
    for _ = 1, 3 do
      T.injectTouch(CCTOUCHBEGAN, 1, x, y)
      T.injectTouch(CCTOUCHENDED, 1, x, y)
      T.stepFrames(2)
    end
    T.same(journal, {"first", "second"})
    -- The label went with its handler; its box is empty.
    T.raises(function() label:getString() end, "cpp-removed")
    label = nil
  end)
end)
