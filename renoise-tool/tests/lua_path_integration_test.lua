-- The conversion in Lua against the real converter (MORVELIN_CONVERT names
-- the build's): each case is converted on the same sample by both paths of
-- "Sample to automation", the bundled converter's on Linux and the Lua one
-- on macOS, where no converter ships; the lanes they write are compared.
-- The times must be the same; the values within 0.01 where the converter
-- fits with libsoxr, which the Lua path cannot copy exactly, and within
-- float rounding where no fit is made (as many points as frames).
local flows = require("flows")
local options = require("options")
local samples = require("samples")
local standin = require("standin")
local shell_word, run, wave = samples.shell_word, samples.run, samples.bursts_and_swell

local CONVERTER = os.getenv("MORVELIN_CONVERT")

local FIT, EXACT = 0.01, 1e-6

-- Name, the sample (rate, frames, selection), the song (pattern lines,
-- bpm, lpb), the choices, the tolerance, and the patterns written.
local cases = {
  { "the waveform", { 22050, 44100 }, { { 16 } }, { follow = "wave", length = "pattern", channel = 2 }, FIT, 1 },
  { "the peak level", { 22050, 44100 }, { { 16 } }, { follow = "peak", window_ms = 20, length = "pattern" }, FIT, 1 },
  { "the RMS level, attack, release and hold", { 22050, 44100 }, { { 16 } },
    { follow = "rms", window_ms = 10, attack_ms = 5, release_ms = 80, hold_ms = 20, length = "pattern" }, FIT, 1 },
  { "the level in dB", { 22050, 44100 }, { { 16 } },
    { follow = "rms", db_floor = -48, length = "pattern" }, FIT, 1 },
  { "the waveform normalized", { 22050, 44100 }, { { 16 } },
    { follow = "wave", normalize = true, channel = 2, length = "pattern" }, FIT, 1 },
  { "the gate with its release", { 22050, 44100 }, { { 16 } },
    { follow = "peak", window_ms = 5, gate = true, gate_open_percent = 50, gate_close_percent = 30,
      release_ms = 30, length = "pattern", channel = 1 }, FIT, 1 },
  { "the gate over a floor", { 22050, 44100 }, { { 16 } },
    { follow = "peak", window_ms = 5, gate = true, gate_open_percent = 50, gate_close_percent = 30,
      gate_floor_percent = 20, length = "pattern", channel = 1 }, FIT, 1 },
  { "range and invert", { 22050, 44100 }, { { 16 } },
    { follow = "rms", invert = true, range_low_percent = 20, range_high_percent = 90, length = "pattern" }, FIT, 1 },
  { "one point a line", { 22050, 44100 }, { { 16 } },
    { follow = "rms", length = "tempo", per_line = 1 }, FIT, 1 },
  { "256 points a line", { 22050, 44100 }, { { 16 } },
    { follow = "rms", length = "tempo", per_line = 256 }, FIT, 1 },
  { "reduce, as many points as frames", { 22050, 4096 }, { { 16 } },
    { follow = "rms", window_ms = 3, length = "lines", length_lines = 16, reduce_permille = 10 }, EXACT, 1 },
  { "every frame as one point", { 22050, 4096 }, { { 16 } }, { follow = "bytes" }, EXACT, 1 },
  { "a selection", { 22050, 44100, { 4411, 30000 } }, { { 16 } },
    { follow = "rms", length = "pattern" }, FIT, 1 },
  { "tempo and lines per beat", { 22050, 44100 }, { { 64 }, 140, 8 },
    { follow = "peak", window_ms = 10, length = "tempo", per_line = 16 }, FIT, 1 },
  { "a number of lines", { 22050, 44100 }, { { 64 } },
    { follow = "rms", length = "lines", length_lines = 24 }, FIT, 1 },
  { "a split over three patterns", { 22050, 110250 }, { { 16, 16, 16, 16 } },
    { follow = "rms", length = "tempo" }, FIT, 3 },
}

describe("the conversion in Lua against the converter", function()
  local folder, bundle

  setup(function()
    assert(CONVERTER and CONVERTER ~= "", "MORVELIN_CONVERT must name the converter")
    folder = assert(io.popen("mktemp -d")):read("*l")
    bundle = folder .. "/org.morvelin.Morvelin.xrnx"
    run("mkdir", "-p", bundle .. "/bin/linux", folder .. "/temp", folder .. "/nothing.xrnx")
    run("ln", "-s", CONVERTER, bundle .. "/bin/linux/morvelin-convert")
  end)

  teardown(function()
    run("rm", "-rf", folder)
  end)

  -- Converts in the stand-in song made by `song_layout` on `platform`;
  -- returns the song and the app, once every idle notifier is done.
  local function convert(platform, sample, song_layout, choices)
    local song = standin.song({ lines = song_layout[1], bpm = song_layout[2], lpb = song_layout[3],
      sample = sample })
    local app = standin.app({ prompt = function() return "Convert" end })
    local prefs = standin.preferences(options.DEFAULTS)
    for key, value in pairs(choices) do
      prefs[key].value = value
    end
    local idle, bang = standin.observable()
    local count = 0
    local env = {
      song = song, app = app, view_builder = standin.view_builder, constants = standin.constants("current"),
      prefs = prefs, platform = platform, bundle_path = bundle, execute = os.execute, remove = os.remove,
      temp_name = function(extension)
        count = count + 1
        return string.format("%s/temp/%d%s", folder, count, extension)
      end,
      idle = idle, clock = os.clock, exists = standin.io_exists, open = io.open,
    }
    if platform == "MACINTOSH" then
      env.bundle_path = folder .. "/nothing.xrnx"
      env.execute = function() error("no program runs on this path") end
    end
    flows.sample_to_automation(env)
    app.respond()
    while bang() > 0 do
    end
    return song, app
  end

  for _, case in ipairs(cases) do
    local name, sound, layout, choices, tolerance, patterns = unpack(case)
    it("writes the converter's lanes for " .. name, function()
      local sample = samples.write(folder .. "/sample.wav", sound[1], sound[2], 2, wave)
      sample.selection = sound[3]
      local expected_song, expected_app = convert("LINUX", sample, layout, choices)
      local song, app = convert("MACINTOSH", sample, layout, choices)
      assert.are.same({}, expected_app.errors)
      assert.are.same({}, app.errors)
      for index = 1, #layout[1] do
        local expected, got = standin.lane_points(expected_song, index), standin.lane_points(song, index)
        if index > patterns then
          assert.are.same({}, got)
        else
          assert.is_true(#expected > 0)
          assert.are.equal(#expected, #got)
          local worst = 0
          for k, point in ipairs(expected) do
            assert.are.equal(point[1], got[k][1])
            worst = math.max(worst, math.abs(point[2] - got[k][2]))
          end
          assert.is_true(worst <= tolerance, string.format("pattern %d: a value %.6f away", index, worst))
          assert.are.equal(standin.lane(expected_song, index).playmode, standin.lane(song, index).playmode)
        end
      end
      assert.are.equal(expected_app.statuses[#expected_app.statuses], app.statuses[#app.statuses])
      -- The previews drawn in the tool's folder are gone with the dialog.
      local left = assert(io.popen("ls -A " .. shell_word(folder .. "/nothing.xrnx"))):read("*a")
      assert.are.equal("", left)
    end)
  end
end)
