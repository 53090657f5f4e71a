-- Memory budgets by system version ("6.100000" is the default device's).
DeviceInfo = {
  ["6.100000"] = { ResMem = 120 },
  WIN = { ResMem = 150 },
  IOS = { ResMem = 100 },
  ANDROID = { ResMem = 60 },
}
