local T = KiteTest
-- The location service from scripts, the run authorised to locate
-- (--location-auth authorised): positions reach the handler one frame
-- after the device gives them, distances, and Free with a box still held.

T.case("positions reach the handler once, on the next frame", function()
  T.noLeaks(function()
    local loc = LocationService:Instance()
    T.eq(LocationService:Instance(), loc)
    T.eq(loc:isLocatingPermitted(), true)
    T.eq(loc:isLocatingDenied(), false)
    local heard = {}
    loc:registerScriptHandler(function(lat, lon) heard[#heard + 1] = lat .. "," .. lon end)
    local handlers = T.handlerCount()
    -- A second registration replaces the first, whose id goes.
    loc:registerScriptHandler(function(lat, lon) heard[#heard + 1] = lat .. "," .. lon end)
    T.eq(T.handlerCount(), handlers)
    loc:startUpdatingLocation()
    T.eq(T.injectLocation(37.5, 127), true)
    T.eq(#heard, 0, "not before the frame")
    T.stepFrames(1)
    T.eq(table.concat(heard, ";"), "37.5,127")
    T.stepFrames(2)
    T.eq(#heard, 1, "told once")
    T.eq(loc:isReady(), true)
    T.eq(loc:getGPSLatitude(), 37.5)
    T.eq(loc:getGPSLongitude(), 127)
    local p = loc:getGPSLocation()
    T.eq(p.x, 37.5)
    T.eq(p.y, 127)

    loc:unregisterScriptHandler()
    T.eq(T.handlerCount(), handlers - 1)
    T.eq(T.injectLocation(1, 2), true)
    T.stepFrames(1)
    T.eq(#heard, 1, "nobody listens")
    loc:stopUpdatingLocation()
  end)
end)

T.case("distances are asked on the class", function()
  local p, q = CCPoint(37.5, 127), CCPoint(0, 0)
  T.eq(LocationService:calcGPSDistance(p, p), 0)
  T.near(LocationService:calcGPSDistance(q, CCPoint(0, 1)), 111195.08, 1)
  T.near(LocationService:calcGPSDistance(CCPoint(0, 1), q), 111195.08, 1)
  T.argerr(function() LocationService:calcGPSDistance(p, nil) end, "calcGPSDistance", 3, "nil", "value")
end)

T.case("Free clears the box a script still holds", function()
  local old = LocationService:Instance()
  LocationService:Free()
  T.eq(tolua.isnull(old), true)
  T.err(function() old:isReady() end, "Attempt to call a cpp-removed object(NULL).")
  LocationService:Free() -- none to free
  local new = LocationService:Instance()
  T.eq(tolua.isnull(new), false)
  T.eq(new:isLocatingPermitted(), true)
end)
