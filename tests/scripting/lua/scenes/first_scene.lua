-- The first scene a script builds in the client: a window-size red layer,
-- a blue square at (10, 10) over it, a node handler and a scheduled
-- function that both write to the log. Run by `kite --run-script`.
local director = CCDirector:sharedDirector()
local scene = CCScene:create()

scene:addChild(CCLayerColor:create(ccc4(200, 40, 40, 255)))
local square = CCLayerColor:create(ccc4(40, 40, 200, 255), 100, 100)
square:setPosition(10, 10)
scene:addChild(square)

scene:registerScriptHandler(function(event)
  if event.name == "enter" then loginfo("scene enter") end
end)

local scheduler = director:getScheduler()
local frames, entry = 0, nil
entry = scheduler:scheduleScriptFunc(function()
  frames = frames + 1
  if frames == 30 then
    loginfo("frames 30")
    scheduler:unscheduleScriptEntry(entry)
  end
end, 0, false)

director:runWithScene(scene)
