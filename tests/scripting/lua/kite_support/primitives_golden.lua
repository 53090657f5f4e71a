-- Every drawing function once, drawn by a script into a 48 x 40 render
-- texture that its sprite shows in the middle of the view, on grey. In the
-- texture (0, 0) is the centre. Top row, left to right: a filled green
-- rectangle, a red outline, then a filled and an outlined polygon of the
-- one point a script can give, which cover nothing. Middle: a cyan
-- circle with its line to the centre, squeezed to half its height, a magenta
-- quadratic and a white cubic curve. Bottom: an orange Catmull-Rom and a
-- pale green cardinal spline of tension 0 (straighter between its points),
-- a large point, a small one and a grey line.
-- No two shapes share a colour and nothing is mirrored, so a flip, a lost
-- shape or a colour that leaks shows.
local T = KiteTest
T.stepFrames(1)
local scene = CCDirector:sharedDirector():getRunningScene()
local back = CCLayerColor:create(ccc4(60, 60, 60, 255), 64, 64)
back:setPosition(-32, -32)
scene:addChild(back)

-- The view's centre is the world's origin.
local rt = CCRenderTexture:create(48, 40)
scene:addChild(rt)

local function list(points)
  local a = CCPointArray:create(#points)
  for _, p in ipairs(points) do a:addControlPoint(ccp(p[1], p[2])) end
  return a
end

rt:beginWithClear(0, 0, 0.2, 1)
-- A read-back is a pair of its own: drawing goes on into the texture.
rt:newCCImage()
-- Top row.
ccDrawSolidRect(ccp(-22, 8), ccp(-13, 18), ccc4f(0, 0.8, 0, 1))
ccDrawColor4B(255, 0, 0, 255)
ccDrawRect(ccp(-9.5, 8.5), ccp(-0.5, 17.5))
-- A script's point list is the one point it gives: a polygon of one point
-- covers no pixel, so these two leave the top right empty.
ccDrawSolidPoly(ccp(6.5, 12.5), 1, ccc4f(0, 0, 1, 1))
ccDrawColor4B(255, 255, 0, 255)
ccDrawPoly(ccp(18.5, 12.5), 1, true)
-- Middle row.
ccDrawColor4F(0, 1, 1, 1)
ccDrawCircle(ccp(-15.5, 0.5), 6, 0, 24, true, 1, 0.5)
ccDrawColor4F(1, 0, 1, 1)
ccDrawQuadBezier(ccp(-6.5, -4.5), ccp(-1.5, 10.5), ccp(3.5, -4.5), 12)
ccDrawColor4F(1, 1, 1, 1)
ccDrawCubicBezier(ccp(6.5, -4.5), ccp(10.5, 8.5), ccp(16.5, -8.5), ccp(22.5, 4.5), 16)
-- Bottom row.
ccDrawColor4B(255, 140, 0, 255)
ccDrawCatmullRom(list({{-22.5, -17.5}, {-19.5, -9.5}, {-15.5, -17.5}, {-12.5, -9.5}}), 12)
ccDrawColor4B(150, 255, 150, 255)
ccDrawCardinalSpline(list({{-10.5, -17.5}, {-7.5, -9.5}, {-3.5, -17.5}, {-0.5, -9.5}}), 0, 12)
ccPointSize(3)
ccDrawColor4B(255, 200, 200, 255)
ccDrawPoint(ccp(4, -14))
ccPointSize(1)
ccDrawPoints(ccp(9.5, -14.5), 1)
ccDrawColor4B(160, 160, 160, 255)
ccDrawLine(ccp(13.5, -18.5), ccp(22.5, -9.5))
rt:endToLua()
-- One end too many is ignored: the screen keeps its viewport.
rt:endToLua()
ccDrawColor4F(1, 1, 1, 1)

T.stepFrames(1)

T.case("every drawing function, once", function()
  T.matchGolden("bind_primitives")
end)
