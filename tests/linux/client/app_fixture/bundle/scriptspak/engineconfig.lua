-- Engine switches of the test bundle.
ConfigTable = {
  fps = 60,
  error_printer = 0,
  debug_mode = 0,
  http_log = 0,
  lua_cmd = 0,
  display_stats = 0,
  batch_node = 1,
  pixel_pick_mode = 1,
  EnablePixelPickMatchKey = { "ui_" },
  ResourceModule = { work_mode = 0 },
  ScriptModule = { gc_stepmul = 200, gc_stepdata = 200, gc_frame_time = 5000, gc_collect_time = 30 },
}
