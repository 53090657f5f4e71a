local T = KiteTest
-- A toggle passes its selection, colour and opacity on to its sub-items: a
-- toggle among its own sub-items passed them to itself without end. Alone
-- in its file: before the fix the first colour overflowed the stack.

T.case("a toggle refuses itself as a sub-item, and passes calls on once when its array holds it anyway", function()
  local t = CCMenuItemToggle:create(CCMenuItemFont:create("a"))
  local added = T.said(function() t:addSubItem(t) end)
  t:setColor(ccc3(10, 20, 30))
  T.has(added, "CCMenuItemToggle::addSubItem: the sub-item draws the toggle itself")
  T.eq(t:getSubItems():count(), 1)
  local items = CCArray:create()
  items:addObject(CCMenuItemFont:create("b"))
  items:addObject(t)
  T.has(T.said(function() t:setSubItems(items) end), "CCMenuItemToggle::setSubItems")
  T.eq(t:getSubItems():count(), 1)
  -- Behind the setters' backs: the array is the toggle's own.
  t:getSubItems():addObject(t)
  t:setColor(ccc3(10, 20, 30))
  t:setOpacity(100)
  T.eq(t:getOpacity(), 100)
  t:setSelectedIndex(1)
  t:selected()
  t:unselected()
  T.eq(t:getSelectedIndex(), 0)
  -- Two toggles each in the other's array.
  local u = CCMenuItemToggle:create(CCMenuItemFont:create("c"))
  t:getSubItems():addObject(u)
  u:getSubItems():addObject(t)
  u:setColor(ccc3(1, 2, 3))
  t:setOpacity(7)
  T.eq(u:getOpacity(), 7)
  t:getSubItems():removeAllObjects()
  u:getSubItems():removeAllObjects()
end)
