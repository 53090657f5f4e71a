-- The plain value records: makers and their conversions, fields and the
-- references they hand out, the matrix array and the matrix stack, and who
-- frees a record.
local T = KiteTest

local function assignErr(fn, what)
  local ok, message = pcall(fn)
  T.eq(ok, false, (what or "") .. " accepted")
  T.eq(T.strip(message):match("^[^\n]*"), "invalid type in variable assignment.", what)
end

T.case("makers convert their numbers", function()
  local c = ccc3(256, -1, 300)
  T.eq(c.r, 0); T.eq(c.g, 255); T.eq(c.b, 44)
  T.eq(ccc3(3.9, 0, 0).r, 3)
  local f = ccc4FFromccc3B(ccc3(255, 0, 51))
  T.eq(f.r, 1); T.eq(f.g, 0); T.near(f.b, 0.2, 1e-7); T.eq(f.a, 1)
  T.eq(ccc4FFromccc4B(ccc4(0, 0, 0, 255)).a, 1)
  local g = ccg(2.9, -2.9)
  T.eq(g.x, 2); T.eq(g.y, -2)
  T.eq(ccc4FEqual(ccc4f(0.1, 0.2, 0.3, 0.4), ccc4f(0.1, 0.2, 0.3, 0.4)), true)
  T.eq(ccc4FEqual(ccc4f(0.1, 0.2, 0.3, 0.4), ccc4f(0.1, 0.2, 0.3, 0.5)), false)
  local v = vertex3(1, 2, 3)
  T.eq(v.z, 3)
  T.eq(tex2(0.5, 0.25).v, 0.25)
  T.argerr(function() ccc3(1, 2) end, "ccc3", 3, "[no object]", "number")
  T.argerr(function() ccc3(1, 2, 3, 4) end, "ccc3", 4, "number", "[no object]")
  T.argerr(function() ccc4FFromccc3B(nil) end, "ccc4FFromccc3B", 1, "nil", "value")
end)

T.case("number fields convert by their kind", function()
  local b, blend, grid, col = ccColor3B(), ccBlendFunc(), ccGridSize(), ccColor4F()
  local cases = {
    -- record, field, written, read back
    {b, "r", 3.9, 3}, {b, "g", -1, 255}, {b, "b", 300, 44},
    {blend, "src", -1, 0}, {blend, "dst", 1e12, 4294967295},
    {grid, "x", -2.9, -2}, {grid, "y", 1e12, 2147483647},
    {col, "a", 0.1, 0.10000000149011612},
  }
  for _, c in ipairs(cases) do
    c[1][c[2]] = c[3]
    T.eq(c[1][c[2]], c[4], c[2] .. " " .. tostring(c[3]))
  end
  assignErr(function() b.r = "red" end, "text into a byte")
  T.eq(b.r, 3)
end)

T.case("record fields are references; assignment copies", function()
  local q = ccQuad2()
  local tl = q.tl
  tl.x = 5
  T.eq(q.tl.x, 5)
  q.tl.y = 6
  T.eq(tl.y, 6)                 -- a later write shows through an older reference
  local v = vertex2(7, 8)
  q.tl = v
  v.x = 100
  T.eq(q.tl.x, 7)
  assignErr(function() q.tl = nil end, "nil")
  assignErr(function() q.tl = tex2(1, 1) end, "another record")
  assignErr(function() q.tl = T.fakeBox("const ccVertex2F") end, "a const box")
  T.eq(q.tl.x, 7)
  local quad = ccV3F_C4B_T2F_Quad()
  quad.br.colors.a = 255
  quad.br.vertices.z = -1
  T.eq(quad.br.colors.a, 255)
  T.eq(quad.tl.colors.a, 0)
  T.eq(quad.br.vertices.z, -1)
  -- The reference keeps its record alive.
  local ref = ccQuad3().tr
  ref.x = 2
  T.fullGC()
  T.eq(ref.x, 2)
end)

T.case("the animation frame's size is an object", function()
  local f = ccAnimationFrameData:new_local()
  T.eq(f.delay, 0)
  T.eq(f.size.width, 0); T.eq(f.size.height, 0)
  T.eq(f.texCoords.tr.u, 0)
  f.size = CCSize(3, 4)
  T.eq(f.size.width, 3); T.eq(f.size.height, 4)
  assignErr(function() f.size = ccp(1, 1) end, "a point as size")
end)

T.case("who frees a record", function()
  T.fullGC()
  local base = T.poolInUse("ccColor3B")
  local kept = ccColor3B:new()
  local a, b = ccColor3B:new_local(), ccColor3B()
  T.eq(kept.r + a.g + b.b, 0)
  a, b = nil, nil
  T.fullGC()
  T.eq(T.poolInUse("ccColor3B"), base + 1)
  tolua.takeownership(kept)
  kept = nil
  T.fullGC()
  T.eq(T.poolInUse("ccColor3B"), base)
  for i = 1, 200 do ccc3(i, i, i) end
  T.fullGC()
  T.eq(T.poolInUse("ccColor3B"), base)
  T.argerr(function() ccColor3B:new(1) end, "new", 2, "number", "[no object]")
  T.argerr(function() ccColor3B:new_local(1) end, "new", 2, "number", "[no object]")
end)

T.case("the matrix array", function()
  local m = T.makeMat4()
  m.mat[0] = 1.5
  m.mat[15] = 2
  m.mat[3] = "x"                         -- no check: stores 0
  T.eq(m.mat[0], 1.5)
  T.eq(m.mat[15], 2)
  T.eq(m.mat[3], 0)
  m.mat[1] = 9
  T.eq(m.mat[1.7], 9)
  for _, bad in ipairs({16, -1, 1e10}) do
    T.err(function() return m.mat[bad] end, "array indexing out of range.")
    T.err(function() m.mat[bad] = 1 end, "array indexing out of range.")
  end
  local ok, message = pcall(function() return m.mat.x end)
  T.eq(ok, false)
  T.eq(T.strip(message):match("^[^\n]*"), "invalid type in array indexing.")
end)

T.case("the matrix stack", function()
  local function filled(v)
    local m = T.makeMat4()
    for i = 0, 15 do m.mat[i] = v + i end
    return m
  end
  kmGLMatrixMode(5888)
  kmGLPushMatrix()
  kmGLLoadMatrix(filled(1))
  local out = filled(100)
  kmGLGetMatrix(0, out)                  -- no such stack: untouched
  T.eq(out.mat[0], 100)
  kmGLGetMatrix(5888, out)
  T.eq(out.mat[0], 1); T.eq(out.mat[15], 16)
  kmGLLoadIdentity()
  kmGLTranslatef(3, 4, 5)
  kmGLMatrixMode(0)                      -- ignored: model-view stays selected
  kmGLScalef(2, 2, 2)
  kmGLGetMatrix(5888, out)
  T.eq(out.mat[12], 3); T.eq(out.mat[13], 4); T.eq(out.mat[0], 2)
  kmGLLoadIdentity()
  kmGLMultMatrix(filled(0))
  kmGLGetMatrix(5888, out)
  T.eq(out.mat[5], 5)
  kmGLPopMatrix()
  T.argerr(function() kmGLLoadMatrix(nil) end, "kmGLLoadMatrix", 1, "nil", "value")
  T.argerr(function() kmGLMultMatrix(nil) end, "kmGLMultMatrix", 1, "nil", "value")
  T.argerr(function() kmGLGetMatrix(5888, nil) end, "kmGLGetMatrix", 2, "nil", "value")
  T.argerr(function() kmGLGetMatrix(5888) end, "kmGLGetMatrix", 2, "[no object]", "kmMat4")
end)
