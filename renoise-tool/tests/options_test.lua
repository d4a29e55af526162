local options = require("options")

local SONG = { lines = 64, bpm = 123.5, lpb = 4, frames = 22050, rate = 44100, channels = 2 }

local function song_with(changes)
  local song = {}
  for key, value in pairs(SONG) do
    song[key] = value
  end
  for key, value in pairs(changes) do
    song[key] = value
  end
  return song
end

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
    { "the kick's band, one channel, a number of lines",
      { band = "kick", channel = 2, length = "lines", length_lines = 48 },
      { "--decode", "--channel", "2", "--band", "30:150", "--lines", "48" } },
    { "the hats' band up to the highest, in dB, gated, normalized and inverted",
      { follow = "rms", band = "hats", db_floor = -60, gate = true, gate_open_percent = 40, gate_close_percent = 25,
        normalize = true, invert = true },
      { "--decode", "--band", "6000:max", "--follow", "rms", "--window", "10", "--db", "-60", "--gate", "0.4:0.25",
        "--tempo", "123.5", "--lpb", "4", "--normalize", "--invert" } },
    { "a custom band, a play mode",
      { band = "custom", band_low_hz = 200, band_high_hz = 900, play_mode = "points" },
      { "--decode", "--band", "200:900", "--tempo", "123.5", "--lpb", "4", "--play-mode", "points" } },
    { "a custom high-pass band", { band = "custom", band_low_hz = 500, band_high_hz = 0 },
      { "--decode", "--band", "500:max", "--tempo", "123.5", "--lpb", "4" } },
    { "a gate passing the level over a floor",
      { follow = "peak", gate = true, gate_open_percent = 40, gate_close_percent = 25, gate_floor_percent = 10 },
      { "--decode", "--follow", "peak", "--window", "10", "--gate", "0.4:0.25", "--gate-floor", "0.1",
        "--tempo", "123.5", "--lpb", "4" } },
    { "the dB floor and the gate only where a level is followed",
      { follow = "wave", db_floor = -40, gate = true }, { "--decode", "--tempo", "123.5", "--lpb", "4" } },
  }
  for _, case in ipairs(cases) do
    it("gives the converter's options for " .. case[1], function()
      assert.are.same(case[3], options.arguments(with(case[2]), SONG))
    end)
  end

  -- Seconds written with 17 digits (Python's '%.17g' % (frame / 44100)).
  local parts = {
    { "the selection's frames as seconds that round back to them", {}, { first = 1001, last = 45100, frames = 50000 },
      { "--decode", "--start", "0.022675736961451247", "--end", "1.0226757369614512", "--tempo", "123.5",
        "--lpb", "4" } },
    { "the selection's frames as its points, every frame one point", { follow = "bytes" },
      { first = 1001, last = 45100, frames = 50000 },
      { "--decode", "--start", "0.022675736961451247", "--end", "1.0226757369614512", "--points", "44100" } },
    { "whole lines for a parameter of quantum 1", { per_line = 256 }, { quantum = 1 },
      { "--decode", "--tempo", "123.5", "--lpb", "4", "--per-line", "1" } },
    { "a quarter line's grid keeping fewer points a line as chosen", { per_line = 2 }, { quantum = 0.25 },
      { "--decode", "--tempo", "123.5", "--lpb", "4", "--per-line", "2" } },
    { "a quarter line's grid lowering the points a line", { per_line = 64 }, { quantum = 0.25 },
      { "--decode", "--tempo", "123.5", "--lpb", "4", "--per-line", "4" } },
  }
  for _, case in ipairs(parts) do
    it("gives " .. case[1], function()
      assert.are.same(case[4], options.arguments(with(case[2]), song_with(case[3])))
    end)
  end

  local refusals = {
    { "a window of 0 ms", { follow = "peak", window_ms = 0 }, SONG, "The window (ms) must be a whole number" },
    { "a fractional attack", { follow = "rms", attack_ms = 1.5 }, SONG, "The attack (ms) must be" },
    { "3 points a line", { per_line = 3 }, SONG, "points a line must be 1, 2, 4" },
    { "a range above 100 %", { range_high_percent = 101 }, SONG, "The range's high end (%)" },
    { "a follower the converter has not", { follow = "loudness" }, SONG, "unknown choice of what to follow" },
    { "a BPM the converter refuses", {}, song_with({ bpm = 1000 }), "The song's BPM must be" },
    { "a pattern longer than 512 lines", { length = "pattern" }, song_with({ lines = 513 }),
      "The pattern's lines must be" },
    { "a text where a number belongs", { window_ms = "10; rm -rf ~", follow = "rms" }, SONG, "must be a whole number" },
    { "a channel the sample has not", { channel = 3 }, SONG, "The channel must be" },
    { "a selection past the sample's end", {}, song_with({ first = 10, last = 22051 }),
      "The selection's last frame must be" },
    { "a custom band upside down", { band = "custom", band_low_hz = 900, band_high_hz = 200 }, SONG,
      "must lie above its low end" },
    { "a band the tool does not name", { band = "vocals" }, SONG, "unknown choice of band" },
    { "a gate closing above its opening", { follow = "peak", gate = true, gate_open_percent = 20,
      gate_close_percent = 30 }, SONG, "The gate's closing level (%) must be" },
    { "a dB floor below -120", { follow = "peak", db_floor = -121 }, SONG, "The dB floor must be" },
    { "every frame a point on a whole-line grid", { follow = "bytes" }, song_with({ quantum = 1 }),
      "keeps to a grid of 1 point a line" },
    { "a play mode the converter has not", { play_mode = "cubic" }, SONG, "unknown play mode" },
    { "a text where a switch belongs", { invert = "yes" }, SONG, "on or off" },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1], function()
      local ok, err = pcall(options.arguments, with(case[2]), case[3])
      assert.is_false(ok)
      assert.truthy(tostring(err):find(case[4], 1, true), tostring(err))
    end)
  end
end)

describe("options.arguments under a locale whose decimal separator is a comma", function()
  after_each(function()
    os.setlocale("C", "numeric")
  end)

  -- Lua 5.1's string.format follows the locale; LuaJIT formats numbers
  -- itself, with a point.
  it("writes the selection's seconds with a point", function()
    if not (os.setlocale("de_DE.UTF-8", "numeric") or os.setlocale("fr_FR.UTF-8", "numeric")) then
      pending("this system has no German or French locale to try")
      return
    end
    local args = options.arguments(with({ follow = "bytes" }),
      song_with({ first = 1001, last = 45100, frames = 50000 }))
    assert.are.same({ "--decode", "--start", "0.022675736961451247", "--end", "1.0226757369614512",
      "--points", "44100" }, args)
  end)
end)

describe("options.per_line_limit", function()
  local cases = {
    { 1 / 256, 256 }, { 1, 1 }, { 0.25, 4 }, { 1 / 8, 8 }, { 1 / 3, 1 }, { 0.5, 2 }, { nil, 256 },
  }
  for _, case in ipairs(cases) do
    it("keeps points on a grid of " .. tostring(case[1]) .. " lines with " .. case[2] .. " a line", function()
      assert.are.equal(case[2], options.per_line_limit(case[1]))
    end)
  end
end)
