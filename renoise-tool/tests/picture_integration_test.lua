-- The Lua path's preview picture against the converter's (MORVELIN_CONVERT
-- names the build's): each case is converted on the same sample by the
-- converter, with --preview NAME.bmp and --patterns, and by the Lua path,
-- and the two BMP files are compared. The headers must be the same byte for
-- byte. The pixels must be the same except near either curve: the Lua
-- path's fit may put a value up to 0.01 away (about 3 pixels of the 288 the
-- plot is high), which moves the curve and uncovers or covers what lies
-- under it, so the pixels within NEAR of a curve pixel in either picture
-- are left out; everything else (texts, grid, the source's outline, the
-- pattern lines) must match exactly.
local conversion = require("conversion")
local options = require("options")
local picture = require("picture")
local samples = require("samples")
local run, read, wave = samples.run, samples.read, samples.bursts_and_swell

local CONVERTER = os.getenv("MORVELIN_CONVERT")
local NEAR = 3

-- The stand-in's sample as conversion.convert reads it.
local function sound_of(sample)
  return {
    frames = sample.frames, rate = sample.rate, channels = sample.channels, bit_depth = sample.bit_depth,
    buffer = { sample_data = function(_, channel, frame) return sample.samples[channel][frame] end },
  }
end

-- Name, the frames (at 22,050 a second), the song (pattern lines, bpm,
-- lpb, selection), the choices, the patterns marked, and any arguments the
-- dialog does not give, added for both paths. A gate's picture outlines the
-- fitted level, which the paths' fits may put a pixel apart: the gates
-- added here keep each point's peak, the same on both.
local cases = {
  { "the waveform", 44100, { lines = 16 }, { follow = "wave", length = "pattern", channel = 2 }, "0:16" },
  { "the RMS level, attack, release and hold", 44100, { lines = 16 },
    { follow = "rms", window_ms = 10, attack_ms = 5, release_ms = 80, hold_ms = 20, length = "pattern" }, "2:16" },
  { "the peak level in dB, normalized and inverted", 44100, { lines = 32 },
    { follow = "peak", db_floor = -48, normalize = true, invert = true, range_low_percent = 20,
      range_high_percent = 90, length = "pattern" }, "0:16,5:16" },
  { "the gate, points", 44100, { lines = 16 },
    { follow = "peak", window_ms = 5, gate = true, gate_open_percent = 50, gate_close_percent = 30,
      play_mode = "points", length = "pattern", channel = 1 }, "" },
  { "reduce, as many points as frames", 4096, { lines = 16 },
    { follow = "rms", window_ms = 3, length = "lines", length_lines = 16, reduce_permille = 10 }, "0:4,1:4,2:8" },
  { "a selection at a tempo, one point a line", 44100, { lines = 64, bpm = 140, lpb = 8, first = 4411, last = 30000 },
    { follow = "rms", length = "tempo", per_line = 1 }, "0:8,1:8,2:8" },
  { "a split over three patterns, 16 points a line", 110250, { lines = 16, bpm = 125, lpb = 4 },
    { follow = "rms", length = "tempo", per_line = 16 }, "0:16,1:16,2:16,3:16" },
  { "every frame as one point", 4096, { lines = 16 }, { follow = "bytes" }, "7:16" },
  { "a selection's gate over a floor, in dB, normalized, opening and closing at one level", 44100,
    { lines = 16, first = 16539, last = 38000 },
    { follow = "rms", window_ms = 10, release_ms = 40, db_floor = -36, normalize = true, gate = true,
      gate_open_percent = 65, gate_close_percent = 65, length = "pattern", per_line = 16, channel = 2 }, "0:16",
    { "--gate-floor", "0.25" } },
  { "a gate whose labels keep inside the plot", 22050, { lines = 16 },
    { follow = "rms", gate = true, gate_open_percent = 100, gate_close_percent = 0, length = "pattern", per_line = 8,
      channel = 2 }, "" },
}

-- The pixels of a 24-bit BMP of the pictures' size, from the top row:
-- "bgr" strings.
local function pixels_of(bmp)
  local row_bytes = math.floor((picture.WIDTH * 3 + 3) / 4) * 4
  local rows = {}
  for y = 0, picture.HEIGHT - 1 do
    local at = 55 + (picture.HEIGHT - 1 - y) * row_bytes
    local row = {}
    for x = 0, picture.WIDTH - 1 do
      row[x] = bmp:sub(at + 3 * x, at + 3 * x + 2)
    end
    rows[y] = row
  end
  return rows
end

describe("the Lua path's preview picture against the converter's", function()
  local folder

  setup(function()
    assert(CONVERTER and CONVERTER ~= "", "MORVELIN_CONVERT must name the converter")
    folder = assert(io.popen("mktemp -d")):read("*l")
  end)

  teardown(function()
    run("rm", "-rf", folder)
  end)

  for _, case in ipairs(cases) do
    local name, frames, song, changes, marks, more = unpack(case)
    it("draws the converter's picture for " .. name, function()
      local path = folder .. "/sample.wav"
      local sample = samples.write(path, 22050, frames, 2, wave)
      local choices = {}
      for key, value in pairs(options.DEFAULTS) do
        choices[key] = value
      end
      for key, value in pairs(changes) do
        choices[key] = value
      end
      local facts = { lines = song.lines, bpm = song.bpm or 120, lpb = song.lpb or 4, frames = frames, rate = 22050,
        channels = 2, first = song.first, last = song.last, band_off = "" }
      local args = options.arguments(choices, facts)
      for _, word in ipairs(more or {}) do
        args[#args + 1] = word
      end

      local words = { CONVERTER }
      for _, arg in ipairs(args) do
        words[#words + 1] = arg
      end
      for _, word in ipairs({ "--preview", folder .. "/expected.bmp", "-o", folder .. "/expected.xml" }) do
        words[#words + 1] = word
      end
      if marks ~= "" then
        words[#words + 1] = "--patterns"
        words[#words + 1] = marks
      end
      words[#words + 1] = path
      run(unpack(words))
      local expected = read(folder .. "/expected.bmp")

      local source = picture.source()
      local document = conversion.convert(sound_of(sample), args, nil, source)
      local got = picture.bmp(document, {
        title = path, caption = picture.caption(args), lpb = facts.lpb, source = source,
        patterns = picture.patterns(marks), marks = picture.marks(args),
      })

      assert.are.equal(#expected, #got)
      assert.are.equal(expected:sub(1, 54), got:sub(1, 54))
      local curve = string.char(0x4c, 0x10, 0xd0)
      local want, have = pixels_of(expected), pixels_of(got)
      local near = {}
      for y = 0, picture.HEIGHT - 1 do
        for x = 0, picture.WIDTH - 1 do
          if want[y][x] == curve or have[y][x] == curve then
            for ny = math.max(0, y - NEAR), math.min(picture.HEIGHT - 1, y + NEAR) do
              for nx = math.max(0, x - NEAR), math.min(picture.WIDTH - 1, x + NEAR) do
                near[ny * picture.WIDTH + nx] = true
              end
            end
          end
        end
      end
      local differing, first = 0, nil
      for y = 0, picture.HEIGHT - 1 do
        for x = 0, picture.WIDTH - 1 do
          if not near[y * picture.WIDTH + x] and want[y][x] ~= have[y][x] then
            differing = differing + 1
            first = first or string.format("(%d, %d)", x, y)
          end
        end
      end
      assert.are.equal(0, differing, "first at " .. tostring(first))
    end)
  end
end)
