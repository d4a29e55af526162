-- The conversion in Lua on small samples whose documents are worked out by
-- hand; lua_path_integration_test holds it to the converter itself.
local conversion = require("conversion")

-- A sample of float frames at 1000 Hz: mono, or stereo with `right`.
local function sound(frames, right)
  local channels = { frames, right }
  return {
    frames = #frames, rate = 1000, channels = right and 2 or 1, bit_depth = 32,
    buffer = { sample_data = function(_, channel, frame)
      return assert(channels[channel])[frame]
    end },
  }
end

local PULSE = { 0, 0.5, -1, 0.25, 0 }
local RAMP = { -1, -0.5, 0, 0.5, 1 }
local r = math.sqrt

-- Name, frames, arguments, the times, the values, the play mode. Windows
-- of 3 frames centred on each frame, holding only the frames there are at
-- the ends; as many points as frames, so nothing is fitted.
local cases = {
  { "the peak over the window", PULSE, { "--follow", "peak", "--window", "3", "--points", "5" },
    { 0, 1, 2, 3, 4 }, { 0.5, 1, 1, 1, 0.25 }, "Curve" },
  { "the RMS over the window", PULSE, { "--follow", "rms", "--window", "3", "--points", "5" },
    { 0, 1, 2, 3, 4 }, { r(0.25 / 2), r(1.25 / 3), r(1.3125 / 3), r(1.0625 / 3), r(0.0625 / 2) }, "Curve" },
  { "a gate opening above 0.6 and closing below 0.3, inverted into 0.2 to 0.8", PULSE,
    { "--follow", "peak", "--window", "3", "--points", "5", "--gate", "0.6:0.3", "--invert", "--range", "0.2:0.8" },
    { 0, 1, 2, 3, 4 }, { 0.8, 0.2, 0.2, 0.2, 0.8 }, "Curve" },
  { "a straight ramp reduced to its ends, linear", RAMP, { "--points", "5", "--reduce", "0.01" },
    { 0, 4 }, { 0, 1 }, "Linear" },
  { "the waveform normalized about its silence", { 0, 0.25, -0.5, 0 }, { "--points", "4", "--normalize" },
    { 0, 1, 2, 3 }, { 0.5, 0.75, 0, 0.5 }, "Curve" },
  { "four points a line over one line", RAMP, { "--lines", "1", "--per-line", "4" },
    { 0, 64, 128, 192 }, nil, "Curve" },
  { "a gate passing the level over a floor of 0.2", PULSE,
    { "--follow", "peak", "--window", "3", "--points", "5", "--gate", "0.6:0.3", "--gate-floor", "0.2" },
    { 0, 1, 2, 3, 4 }, { 0.2, 1, 1, 1, 0.2 }, "Curve" },
  -- Two points a line over eight frames, each over four: the largest and
  -- the mean of |s| with a window of one frame.
  { "each point's peak at few points a line", { 0, 0.5, -1, 0.25, 0, 0.1, -0.3, 0 },
    { "--follow", "peak", "--window", "1", "--lines", "1", "--per-line", "2" },
    { 0, 128 }, { 1, 0.3 }, "Curve" },
  { "each point's mean when asked", { 0, 0.5, -1, 0.25, 0, 0.1, -0.3, 0 },
    { "--follow", "peak", "--window", "1", "--lines", "1", "--per-line", "2", "--line-value", "mean" },
    { 0, 128 }, { 0.4375, 0.1 }, "Curve" },
  -- A hit at frame 5 with windows of three frames: the level of frame 4
  -- reaches it, and is left out of the first point's frames 1 to 3.
  { "a point's peak from the levels whose window lies within its frames", { 0, 0, 0, 0, 1, 0, 0, 0 },
    { "--follow", "peak", "--window", "3", "--lines", "1", "--per-line", "2" },
    { 0, 128 }, { 0, 1 }, "Curve" },
}

-- Stereo: name, left, right, arguments, the values (one point a frame).
local STEREO = {
  { "channels of opposite sign linked by their power", { 0.5, -0.5, 0.5, -0.5 }, { -0.5, 0.5, -0.5, 0.5 },
    { "--follow", "rms", "--window", "3", "--points", "4" }, { 0.5, 0.5, 0.5, 0.5 } },
  { "channels of opposite sign cancelling when averaged", { 0.5, -0.5, 0.5, -0.5 }, { -0.5, 0.5, -0.5, 0.5 },
    { "--follow", "rms", "--window", "3", "--points", "4", "--link", "mean" }, { 0, 0, 0, 0 } },
  -- Each frame's largest magnitude 0.6, 0.9, 0, 0.3, then the window's peak.
  { "peaks linked by the channels' largest", { 0.2, -0.9, 0, 0 }, { -0.6, 0.1, 0, 0.3 },
    { "--follow", "peak", "--window", "3", "--points", "4" }, { 0.9, 0.9, 0.9, 0.3 } },
}

describe("conversion.convert", function()
  for _, case in ipairs(cases) do
    local name, frames, args, times, values, play_mode = unpack(case)
    it("gives " .. name, function()
      local document = conversion.convert(sound(frames), args)
      assert.are.same(times, document.times)
      assert.are.equal(play_mode, document.play_mode)
      if values then
        assert.are.equal(#values, #document.values)
        for k, value in ipairs(values) do
          assert.is_true(math.abs(value - document.values[k]) < 1e-7,
            string.format("value %d: %.9f, not %.9f", k, document.values[k], value))
        end
      end
    end)
  end

  for _, case in ipairs(STEREO) do
    local name, left, right, args, values = unpack(case)
    it("follows " .. name, function()
      local document = conversion.convert(sound(left, right), args)
      assert.are.equal(#values, #document.values)
      for k, value in ipairs(values) do
        assert.is_true(math.abs(value - document.values[k]) < 1e-7,
          string.format("value %d: %.9f, not %.9f", k, document.values[k], value))
      end
    end)
  end

  it("fits a sound that stays at one level to that level at every point, its ends too", function()
    local frames = {}
    for k = 1, 1000 do
      frames[k] = 0.5
    end
    local document = conversion.convert(sound(frames), { "--lines", "2" })
    assert.are.equal(512, #document.values)
    assert.are.equal(511, document.length)
    for k = 1, 512 do
      assert.are.equal(0.75, document.values[k])
    end
  end)

  it("keeps to 32-bit floats, as the tracker does", function()
    assert.are.equal(13421773 / 2 ^ 27, conversion.to_float(0.1))
    assert.are.equal(0, conversion.to_float(0))
    assert.are.equal(1, conversion.to_float(1))
  end)

  it("refuses the band filter, which only the bundled converter has", function()
    assert.has_error(function() conversion.convert(sound(RAMP), { "--band", "30:150", "--points", "5" }) end)
  end)
end)
