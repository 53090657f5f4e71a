-- The nine binding packages as registered: class tables and their names,
-- what is and is not global, constants, the registered class tree.
local T = KiteTest
T.case("the packages are open", function()
  T.eq(type(math.sin), "function")
end)
