-- The edit box from scripts, on the iphone4 profile: a tap opens the host's
-- text field, typed text and the return key come back as the codes of the
-- keyboard and editing notices on their frames, one handler per box that a
-- second one replaces and releases, and texts a nil leaves alone.
local T = KiteTest

T.setBundle(T.dataDir())
T.writePng("field.png", 12, 12, 0xffffffff, 0xddddddff, 0xddddddff, 0xffffffff)
T.stepFrames(1)

local freshScene = T.freshScene

-- A 40 x 16 box centred on the world's origin, view pixel (32, 32).
local function runningBox(scene)
  local box = CCEditBox:create(CCSizeMake(40, 16), CCScale9Sprite:create("field.png"))
  box:setPosition(0, 0)
  scene:addChild(box)
  T.stepFrames(1)
  return box
end

local function tap()
  T.injectTouch(CCTOUCHBEGAN, 1, 32, 32)
  T.injectTouch(CCTOUCHENDED, 1, 32, 32)
  T.stepFrames(1)
end

-- The keyboard takes a quarter of a second to come up or go.
local function settle()
  T.stepFrames(20)
end

T.case("a tap, typing and return: the notices' codes in order", function()
  local scene = freshScene()
  local box = runningBox(scene)
  local calls = {}
  box:registerEditBoxScriptHandler(function(code, sender, rise)
    -- An error raised in here would only reach the log: the checks read
    -- the lines afterwards.
    local line = tostring(code)
    if tolua.type(sender) ~= "CCEditBox" then line = line .. " from " .. tolua.type(sender) end
    if code == eKeyboardWillShow then line = line .. " rise " .. tostring(rise) end
    if code == eEditBoxTextChanged then line = line .. " " .. sender:getText() end
    calls[#calls + 1] = line
  end)
  tap()
  settle()
  T.typeText("ab")
  T.stepFrames(2)
  T.typeText("c")
  T.stepFrames(2)
  T.pressReturn()
  T.stepFrames(20)
  T.same(calls, {"1 rise 324", "6", "2", "8 ab", "8 abc", "7", "9", "3", "4"})
  T.eq(box:getText(), "abc")
end)

T.case("one handler per box: a second releases the first; unregistering calls nothing", function()
  local scene = freshScene()
  local box = runningBox(scene)
  local base = T.handlerCount()
  local first, second = 0, 0
  box:registerEditBoxScriptHandler(function() first = first + 1 end)
  box:registerEditBoxScriptHandler(function() second = second + 1 end)
  T.eq(T.handlerCount(), base + 1)
  tap()
  T.eq(first, 0)
  T.eq(second > 0, true)
  T.pressReturn()
  T.stepFrames(20)
  box:unregisterEditBoxScriptHandler()
  T.eq(T.handlerCount(), base)
  local seen = second
  tap()
  T.typeText("x")
  T.pressReturn()
  T.stepFrames(20)
  T.eq(second, seen)
  T.eq(box:getText(), "x", "the delegate stays and the box still edits")
end)

T.case("a handler that takes its box out of the scene on return", function()
  local scene = freshScene()
  local box = runningBox(scene)
  local codes = {}
  box:registerEditBoxScriptHandler(function(code, sender)
    codes[#codes + 1] = code
    if code == eEditBoxReturn then sender:removeFromParentAndCleanup(true) end
  end)
  box = nil
  tap()
  T.typeText("z")
  T.pressReturn()
  T.stepFrames(20)
  T.fullGC()
  T.drainAutorelease()
  T.stepFrames(2)
  T.eq(scene:getChildrenCount(), 0)
  local sawReturn = false
  for _, c in ipairs(codes) do sawReturn = sawReturn or c == eEditBoxReturn end
  T.eq(sawReturn, true)
end)

T.case("create: a size and one background; the size refuses nil", function()
  local normal = CCScale9Sprite:create("field.png")
  local box = CCEditBox:create(CCSizeMake(30, 10), normal)
  T.eq(tolua.type(box), "CCEditBox")
  local size = box:getPreferredSize()
  T.same({size.width, size.height}, {30, 10})
  T.eq(tolua.type(CCEditBox:create(CCSizeMake(30, 10), normal, CCScale9Sprite:create("field.png"), nil)),
       "CCEditBox")
  T.raises(function() CCEditBox:create(nil, normal) end, "error in function 'create'.")
  T.raises(function() CCEditBox:create(CCSizeMake(1, 1)) end, "error in function 'create'.")
  T.raises(function() box:registerEditBoxScriptHandler(nil) end, "error in function 'registerEditBoxScriptHandler'.")
  T.raises(function() box:setFontColor(nil) end, "error in function 'setFontColor'.")
end)

T.case("texts, colours and numbers", function()
  local box = CCEditBox:create(CCSizeMake(30, 10), CCScale9Sprite:create("field.png"))
  box:setText("abc")
  box:setText(nil)
  T.eq(box:getText(), "abc")
  box:setPlaceHolder("name")
  box:setPlaceHolder(nil)
  T.eq(box:getPlaceHolder(), "name")
  -- The button's const copies are taken here.
  local c = box:getTitleColorForState(CCControlStateNormal)
  box:setFontColor(c)
  box:setPlaceholderFontColor(c)
  box:setFontColor(ccc3(1, 2, 3))
  -- (setter, value, getter, expected)
  for _, case in ipairs({
    {"setMaxLength", 5.9, "getMaxLength", 5},
    {"setInputMode", kEditBoxInputModeNumeric, "getInputMode", 2},
    {"setInputFlag", kEditBoxInputFlagPassword + 0.7, "getInputFlag", 0},
    {"setReturnType", kKeyboardReturnTypeGo, "getReturnType", 4},
  }) do
    box[case[1]](box, case[2])
    T.eq(box[case[3]](box), case[4], case[1])
  end
  box:setHorizontalAlignment(kCCTextAlignmentRight)
  box:setVerticalAlignment(kCCVerticalTextAlignmentBottom)
  box:setMargins(4, 2)
  T.same({box:getHorizontalMargin(), box:getVerticalMargin()}, {4, 2})
  box:setContentSize(CCSizeMake(50, 12))
  T.raises(function() box:setContentSize(nil) end, "error in function 'setContentSize'.")
end)

T.case("nothing a case made outlives it", function()
  -- What earlier cases left to the next frames goes first.
  CCDirector:sharedDirector():replaceScene(CCScene:create())
  T.stepFrames(3)
  T.fullGC()
  T.stepFrames(1)
  T.noLeaks(function()
    local box = CCEditBox:create(CCSizeMake(30, 10), CCScale9Sprite:create("field.png"))
    box:registerEditBoxScriptHandler(function() end)
    box:registerEditBoxScriptHandler(function() end)
    box:setFontColor(box:getTitleColorForState(CCControlStateNormal))
    box:getPreferredSize()
  end)
  -- A box that goes while it holds a handler gives the handler back.
  T.noLeaks(function()
    local box = CCEditBox:create(CCSizeMake(30, 10), CCScale9Sprite:create("field.png"))
    box:registerEditBoxScriptHandler(function() end)
  end)
end)
