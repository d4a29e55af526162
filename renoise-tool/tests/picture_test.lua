-- The preview picture's pixels where the layout puts them: the plot spans
-- x 56 to 976 and y 64 (value 1) to 352 (value 0), 288 pixels a unit; the
-- curve is 2 pixels thick, over the pixel its point rounds to and the one
-- above; pattern lines run from y 51 down to the plot's bottom.
local picture = require("picture")

-- The colour of pixel (x, y) from the top left, "rrggbb", read from the
-- BMP's rows (bottom up, 3,000 bytes each, blue first).
local function colour_at(bmp, x, y)
  local at = 54 + (399 - y) * 3000 + 3 * x + 1
  local b, g, r = bmp:byte(at, at + 2)
  return string.format("%02x%02x%02x", r, g, b)
end

local GROUND, CURVE, SOURCE, EDGE, PATTERN, BEAT = "ffffff", "d0104c", "c6d4ea", "b3c4df", "3c5a8c", "e8e8e8"

-- 16 lines (4,096 times) at 4 lines a beat: line_width 57.5. The source's
-- 1,840 values over 920 points fall two to a pixel column, 0.25 and 0.75;
-- the curve holds 0.5, or 0 under the outline's probes.
local function draw(value, patterns)
  local source = picture.source()
  source.spread(920, 2, 1840)
  local values = {}
  for k = 1, 1840 do
    values[k] = k % 2 == 1 and 0.25 or 0.75
  end
  source.values(values, 1840)
  local document = { play_mode = "Points", length = 4095, times = { 0 }, values = { value }, spacing = 1 }
  return picture.bmp(document, { title = "t", caption = "c", lpb = 4, source = source, patterns = patterns })
end

describe("the preview picture", function()
  it("is a 24-bit BMP of 1000 x 400 pixels, its rows from the bottom up", function()
    local bmp = draw(0, {})
    -- 1,200,054 bytes, the pixels from byte 54, 40 bytes of information:
    -- 1000 x 400, one plane, 24 bits, not compressed, 1,200,000 bytes of
    -- pixels, 2835 pixels a metre (72 dpi) both ways, no palette.
    assert.are.equal(1200054, #bmp)
    assert.are.equal("BM\182\079\018\000\000\000\000\000\054\000\000\000\040\000\000\000\232\003\000\000"
      .. "\144\001\000\000\001\000\024\000\000\000\000\000\128\079\018\000\019\011\000\000\019\011\000\000"
      .. "\000\000\000\000\000\000\000\000", bmp:sub(1, 54))
  end)

  local probes = {
    { "the curve at 0.5, two pixels thick", 0.5, {}, { { 500, 208, CURVE }, { 500, 207, CURVE }, { 975, 208, CURVE },
      { 500, 209, SOURCE }, { 500, 206, SOURCE } } },
    { "the source's outline from 0.25 to 0.75, edged", 0, {}, { { 300, 136, EDGE }, { 300, 137, SOURCE },
      { 300, 208, SOURCE }, { 300, 280, EDGE }, { 300, 135, GROUND }, { 300, 281, GROUND } } },
    { "a beat's grid line at line 4", 0, {}, { { 286, 70, BEAT }, { 285, 70, GROUND } } },
    { "a pattern's line over the outline at line 8", 0, { { 0, 1 }, { 8, 2 } },
      { { 516, 51, PATTERN }, { 516, 200, PATTERN }, { 516, 350, PATTERN }, { 516, 50, GROUND },
        { 517, 200, SOURCE } } },
  }
  for _, case in ipairs(probes) do
    local name, value, patterns, expected = unpack(case)
    it("draws " .. name, function()
      local bmp = draw(value, patterns)
      for _, probe in ipairs(expected) do
        assert.are.equal(probe[3], colour_at(bmp, probe[1], probe[2]),
          string.format("the pixel at (%d, %d)", probe[1], probe[2]))
      end
    end)
  end

  it("reads the patterns from their marks, each beginning where the one before ends", function()
    assert.are.same({ { 0, 3 }, { 16, 0 }, { 80, 12 } }, picture.patterns("3:16,0:64,12:32"))
  end)

  -- The converter's gate lines: its levels as the option gives them, one
  -- line where they are the same.
  local gates = {
    { { "--follow", "rms", "--gate", "0.125:0.05" }, { { 0.125, "OPEN 0.125", false }, { 0.05, "CLOSE 0.05", true } } },
    { { "--follow", "rms", "--gate", "0.3" }, { { 0.3, "OPEN/CLOSE 0.3", false } } },
    { { "--follow", "rms" }, {} },
  }
  for _, case in ipairs(gates) do
    it("marks a gate's levels for " .. table.concat(case[1], " "), function()
      assert.are.same(case[2], picture.marks(case[1]))
    end)
  end

  -- The converter's captions for the same arguments.
  local captions = {
    { "decoded, channel 2, from 0.2 s to 1.5 s, follow rms, window 10 ms, release 80 ms, "
      .. "dB from -48, gate 0.5:0.3, 140.5 BPM, 8 LPB, 16 points a line, peak per point, normalized, inverted, "
      .. "range 0.2:0.9, reduced within 0.01, play mode Points",
      { "--decode", "--channel", "2", "--start", "0.20000000000000001", "--end", "1.5",
        "--follow", "rms", "--window", "10", "--release", "80", "--db", "-48", "--gate", "0.5:0.3",
        "--tempo", "140.5", "--lpb", "8", "--per-line", "16", "--normalize", "--invert", "--range", "0.2:0.9",
        "--reduce", "0.01", "--play-mode", "points" } },
    { "decoded, from 0.7500226757369615 s, follow peak, window 5 ms, link max, gate 0.65:0.65, floor 0.125, "
      .. "16 lines, 4 points a line, mean per point, play mode Curve",
      { "--decode", "--start", "0.75002267573696146", "--follow", "peak", "--window", "5", "--link", "max",
        "--gate", "0.65", "--gate-floor", "0.125", "--lines", "16", "--per-line", "4", "--line-value", "mean" } },
  }
  for _, case in ipairs(captions) do
    it("captions the settings as the converter does: " .. case[1], function()
      assert.are.equal(case[1], picture.caption(case[2]))
    end)
  end
end)
