-- The Lua font must be the converter's (src/picture/bitmap_font.h), glyph
-- for glyph: the two paths' pictures would differ in every text otherwise.
local font = require("font")

-- The header, found from this file's place in the source tree.
local function header()
  local here = debug.getinfo(1, "S").source:match("^@(.*)[/\\]") or "."
  local file = assert(io.open(here .. "/../../src/picture/bitmap_font.h", "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

describe("the pictures' font", function()
  local text = header()

  it("has the converter's glyph size and baseline", function()
    assert.are.equal(tonumber(text:match("kGlyphWidth = (%d+);")), font.WIDTH)
    assert.are.equal(tonumber(text:match("kGlyphHeight = (%d+);")), font.HEIGHT)
    assert.are.equal(tonumber(text:match("kGlyphAscent = (%d+);")), font.ASCENT)
    assert.are.equal(text:match("kFirstGlyph = '(.)';"):byte(), font.FIRST)
  end)

  it("has the converter's glyphs, in its order", function()
    local glyphs = {}
    for rows in text:gmatch("{{(0x[%x, x]+)}}") do
      local glyph = {}
      for byte in rows:gmatch("0x(%x+)") do
        glyph[#glyph + 1] = tonumber(byte, 16)
      end
      glyphs[#glyphs + 1] = glyph
    end
    assert.are.equal(text:match("kLastGlyph = '(.)';"):byte() - font.FIRST + 1, #glyphs)
    assert.are.same(glyphs, font.GLYPHS)
  end)
end)
