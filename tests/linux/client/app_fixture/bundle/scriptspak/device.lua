-- Memory budgets by system version.
DeviceInfo = {
  ["6.100000"] = { ResMem = 120 },
  WIN = { ResMem = 150 },
  IOS = { ResMem = 100 },
  ANDROID = { ResMem = 60 },
}
