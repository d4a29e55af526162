local options = require("options")

local SONG = { lines = 64, bpm = 123.5, lpb = 4, frames = 22050 }

local function with(changes)
  local choices = {}
  for key, value in pairs(options.DEFAULTS) do
    choices[key] = value
  end
  for key, value in pairs(changes) do
    choices[key] = value
  end
  return choices
end

describe("options.arguments", function()
  local cases = {
    { "the waveform in real time", {}, { "--decode", "--tempo", "123.5", "--lpb", "4" } },
    { "every frame one point", { follow = "bytes", per_line = 4, reduce_permille = 0 },
      { "--decode", "--points", "22050" } },
    { "the RMS level over the pattern, shaped, a quarter of the points",
      { follow = "rms", window_ms = 20, attack_ms = 5, release_ms = 120, length = "pattern", per_line = 64 },
      { "--decode", "--follow", "rms", "--window", "20", "--attack", "5", "--release", "120",
        "--lines", "64", "--per-line", "64" } },
    { "the peak held, into a range, reduced",
      { follow = "peak", hold_ms = 50, range_low_percent = 80, range_high_percent = 20, reduce_permille = 10 },
      { "--decode", "--follow", "peak", "--window", "10", "--hold", "50", "--tempo", "123.5", "--lpb", "4",
        "--range", "0.8:0.2", "--reduce", "0.01" } },
  }
  for _, case in ipairs(cases) do
    it("gives the converter's options for " .. case[1], function()
      assert.are.same(case[3], options.arguments(with(case[2]), SONG))
    end)
  end

  local refusals = {
    { "a window of 0 ms", { follow = "peak", window_ms = 0 }, SONG, "The window (ms) must be a whole number" },
    { "a fractional attack", { follow = "rms", attack_ms = 1.5 }, SONG, "The attack (ms) must be" },
    { "3 points a line", { per_line = 3 }, SONG, "points a line must be 1, 2, 4" },
    { "a range above 100 %", { range_high_percent = 101 }, SONG, "The range's high end (%)" },
    { "a follower the converter has not", { follow = "loudness" }, SONG, "unknown choice of what to follow" },
    { "a BPM the converter refuses", {}, { lines = 64, bpm = 1000, lpb = 4 }, "The song's BPM must be" },
    { "a pattern longer than 512 lines", { length = "pattern" }, { lines = 513, bpm = 120, lpb = 4 },
      "The pattern's lines must be" },
    { "a text where a number belongs", { window_ms = "10; rm -rf ~", follow = "rms" }, SONG, "must be a whole number" },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1], function()
      local ok, err = pcall(options.arguments, with(case[2]), case[3])
      assert.is_false(ok)
      assert.truthy(tostring(err):find(case[4], 1, true), tostring(err))
    end)
  end
end)
