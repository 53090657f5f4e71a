local T = KiteTest
-- Local notifications and the device queries from scripts; the runner is
-- given the push token (--device-token), as the shell would have received.

local token = "00ff00ff11aa22bb"

T.case("notifications: one per id, fired now at the latest, repeats by minutes", function()
  NotificationService:unscheduleAllNotifications()
  T.eq(NotificationService:scheduleNotification(7, 30, "unused", "first"), true)
  -- Each fire time lies between the clock read before and after scheduling,
  -- however long a busy machine takes over it.
  local before = os.time()
  T.eq(NotificationService:scheduleNotification(7, -5, "unused", "again"), true)
  local cases = {
    -- id, repeat minutes, what it repeats by
    {8, 59, "none"}, {9, 60, "hour"}, {10, 1439, "hour"}, {11, 1440, "day"},
    {12, 10079, "day"}, {13, 10080, "week"}, {14, 43199, "week"}, {15, 43200, "month"},
    {16, 525599, "month"}, {17, 525600, "year"},
  }
  for _, c in ipairs(cases) do
    T.eq(NotificationService:scheduleNotification(c[1], 1, "", "n", c[2]), true, c[1])
  end
  local after = os.time()
  local byId, count = {}, 0
  for _, n in ipairs(T.notifications()) do
    T.eq(byId[n.id], nil, "one notification of id " .. n.id)
    byId[n.id] = n
    count = count + 1
  end
  T.eq(count, 1 + #cases)
  local seven = byId[7]
  T.eq(seven.body, "again")
  T.eq(seven["repeat"], "none")
  T.eq(seven.badge, 1)
  T.eq(seven.fireTime >= before and seven.fireTime <= after, true, "a negative delay fires now")
  for _, c in ipairs(cases) do
    T.eq(byId[c[1]]["repeat"], c[3], "repeat of " .. c[2] .. " minutes")
    local fire = byId[c[1]].fireTime
    T.eq(fire >= before + 60 and fire <= after + 60, true, "a minute ahead")
  end
  T.eq(NotificationService:unscheduleNotification(9), true)
  T.eq(#T.notifications(), #cases)
  T.eq(NotificationService:unscheduleAllNotifications(), true)
  T.eq(#T.notifications(), 0)
  T.eq(NotificationService:readyForNotificationService(), true)
  T.eq(NotificationService:setPushPollRequestUrlString("u", "k", 1, 2, 3, 4), true)
  T.argerr(function() NotificationService:scheduleNotification(1, 1, "", "n", "daily") end,
           "scheduleNotification", 6, "string", "number")
  T.eq(#T.notifications(), 0, "a refused call schedules nothing")
end)

T.case("device queries", function()
  T.eq(CCDevice:getSdkVersion(), "IOS6.1")
  T.eq(CCDevice:getDeviceSystemInfo():match("^%d+%.%d%d%d%d%d%d$") ~= nil, true, CCDevice:getDeviceSystemInfo())
  T.eq(type(CCDevice:getDeviceModel()), "string")
  T.eq(type(CCDevice:getMacAddress()), "string")
  T.eq(type(CCDevice:getOpenUuid()), "string")
  T.eq(CCDevice:getOpenUuid(), CCDevice:getOpenUuid())
  T.eq(type(CCDevice:isWifiConnected()), "boolean")
  T.eq(type(CCDevice:isInternetAccess()), "boolean")
  -- Called on the class only: a derived table or an instance is refused.
  T.argerr(function() CCDevice.getSdkVersion() end, "getSdkVersion", 1, "[no object]", "CCDevice")
  T.argerr(function() CCDevice.getSdkVersion({}) end, "getSdkVersion", 1, "table", "CCDevice")
end)

T.case("a known token reaches its handler before the request returns, once", function()
  T.noLeaks(function()
    T.eq(CCDevice:getDeviceId(), token)
    local got, returned, calls = nil, false, 0
    T.eq(CCDevice:getDeviceIdAsync(function(t)
      calls = calls + 1
      got = returned and "late" or t
    end), true)
    returned = true
    T.eq(got, token)
    T.eq(CCDevice:isDeviceIdReady(), true)
    T.stepFrames(2)
    T.eq(calls, 1)
  end)
end)
