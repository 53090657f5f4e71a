-- The channel settings of the test bundle. The update server is the tests'
-- loopback server on KITE_TEST_PORT; the film is off unless
-- KITE_TEST_NO_FILM is 0.
local port = os.getenv("KITE_TEST_PORT")
local base = port and ("http://127.0.0.1:" .. port) or ""
PlatformTable = {
  common = {
    no_film = tonumber(os.getenv("KITE_TEST_NO_FILM") or "1") or 1,
    ditch_name = "kite-test",
    config_url = base .. "/mobile_config.php",
    plat_url_device_static = base .. "/device_static.php",
    ios_sdk_version = "1.0",
    login_mode = 0,
    show_splash_time = 0,
    ticket_url_root = "ticket",
  },
}
