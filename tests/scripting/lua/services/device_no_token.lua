local T = KiteTest
-- The device queries before any push token is known (the run has none).

T.case("no device id until a token is known", function()
  T.noLeaks(function()
    T.eq(CCDevice:getDeviceId(), nil)
    local got, calls = nil, 0
    T.eq(CCDevice:getDeviceIdAsync(function(t) calls, got = calls + 1, t end), true)
    T.stepFrames(2)
    -- No host registers for remote notifications here: the request ends at
    -- once with an empty id rather than leaving the script waiting.
    T.eq(calls, 1)
    T.eq(got, "")
    T.eq(CCDevice:getDeviceId(), nil)
  end)
end)
