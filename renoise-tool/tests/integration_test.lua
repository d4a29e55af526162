-- The tool's Lua code with the real converter (MORVELIN_CONVERT names the
-- build's), writing into the stand-in's lanes. What it writes is compared
-- with documents the test asks the converter for itself, read by a pattern
-- of this file rather than by the tool's parser.
local flows = require("flows")
local options = require("options")
local standin = require("standin")

local CONVERTER = os.getenv("MORVELIN_CONVERT")

local function shell_word(word)
  return "'" .. word:gsub("'", "'\\''") .. "'"
end

local function run(...)
  local words = {}
  for k, word in ipairs({ ... }) do
    words[k] = shell_word(word)
  end
  local status = os.execute(table.concat(words, " "))
  assert(status == 0 or status == true, "failed: " .. table.concat(words, " "))
end

local function read(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

-- A 16-bit mono WAV of `seconds` at `rate`: a 2 Hz sine, swelling.
local function write_wav(path, rate, seconds)
  local frames = rate * seconds
  local function le(value, bytes)
    local out = {}
    for k = 1, bytes do
      out[k] = string.char(value % 256)
      value = math.floor(value / 256)
    end
    return table.concat(out)
  end
  local samples = {}
  for i = 0, frames - 1 do
    local t = i / rate
    local s = math.floor(30000 * (t / seconds) * math.sin(2 * math.pi * 2 * t) + 0.5)
    samples[#samples + 1] = le(s % 65536, 2)
  end
  local data = table.concat(samples)
  local file = assert(io.open(path, "wb"))
  file:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(1, 2), le(rate, 4),
    le(rate * 2, 4), le(2, 2), le(16, 2), "data", le(#data, 4), data)
  file:close()
  return frames
end

-- The points of a converter's document as { time in lines from 1, value }.
local function document_points(path, offset)
  local points = {}
  for time, value in read(path):gmatch("<Point>(%d+),([^<]+)</Point>") do
    local units = tonumber(time) - (offset or 0)
    points[#points + 1] = { 1 + units / 256, tonumber(value) }
  end
  return points
end

local lane_points = standin.lane_points

describe("the tool with the real converter", function()
  local folder, bundle

  before_each(function()
    assert(CONVERTER and CONVERTER ~= "", "MORVELIN_CONVERT must name the converter")
    folder = assert(io.popen("mktemp -d")):read("*l")
    bundle = folder .. "/org.morvelin.Morvelin.xrnx"
    run("mkdir", "-p", bundle .. "/bin/linux", folder .. "/temp", folder .. "/direct")
    run("ln", "-s", CONVERTER, bundle .. "/bin/linux/morvelin-convert")
  end)

  after_each(function()
    run("rm", "-rf", folder)
  end)

  local function environment(song, app, choices)
    local prefs = standin.preferences(options.DEFAULTS)
    for key, value in pairs(choices or {}) do
      prefs[key].value = value
    end
    local count = 0
    return {
      song = song, app = app, view_builder = standin.view_builder, constants = standin.constants("current"),
      prefs = prefs, platform = "LINUX", bundle_path = bundle, execute = os.execute,
      temp_name = function(extension)
        count = count + 1
        return string.format("%s/temp/it's %d%s", folder, count, extension)
      end,
      remove = os.remove, idle = (standin.observable()), exists = standin.io_exists,
    }
  end

  local function leftovers()
    return assert(io.popen("ls -A " .. shell_word(folder .. "/temp"))):read("*a")
  end

  it("writes a followed sample in real time across patterns as the converter's split parts", function()
    local wav = folder .. "/sample.wav"
    local frames = write_wav(wav, 8000, 3)
    local song = standin.song({ lines = { 16, 16, 16, 16 }, position = 2, bpm = 120, lpb = 4,
      sample = { path = wav, frames = frames } })
    local app = standin.app({ prompt = function() return "Convert" end })
    flows.sample_to_automation(environment(song, app, { follow = "rms", window_ms = 20, length = "tempo" }))
    assert.are.same({}, app.errors)
    -- 3 s at 120 BPM and 4 lines a beat: 24 lines, 16 in the selected pattern and 8 in the next.
    run(CONVERTER, "--decode", "--follow", "rms", "--window", "20", "--tempo", "120", "--lpb", "4",
      "--split", "16", "-q", "-o", folder .. "/direct/d.xml", wav)
    assert.is_false(standin.io_exists(folder .. "/direct/d-003.xml"))
    local first, second = document_points(folder .. "/direct/d-001.xml"),
      document_points(folder .. "/direct/d-002.xml")
    assert.are.equal(16 * 256, #first)
    assert.are.equal(8 * 256, #second)
    assert.are.same(first, lane_points(song, 2))
    assert.are.same(second, lane_points(song, 3))
    assert.are.same({}, lane_points(song, 1))
    assert.are.same({}, lane_points(song, 4))
    assert.are.equal(3, standin.lane(song, 2).playmode)
    assert.are.same({ "Morvelin: 6144 points written into 2 patterns" }, app.statuses)
    assert.are.equal("", leftovers())
  end)

  it("writes every frame of a sample as one point, 1/256 line apart, across patterns", function()
    local wav = folder .. "/sample.wav"
    local frames = write_wav(wav, 4000, 5) -- 20,000 points: 64 lines and 14.125 more
    local song = standin.song({ lines = { 64, 64 }, sample = { path = wav, frames = frames } })
    local app = standin.app({ prompt = function() return "Convert" end })
    flows.sample_to_automation(environment(song, app, { follow = "bytes", range_low_percent = 20 }))
    assert.are.same({}, app.errors)
    run(CONVERTER, "--decode", "--points", "20000", "--range", "0.2:1", "-q", "-o", folder .. "/direct/all.xml", wav)
    local all = document_points(folder .. "/direct/all.xml")
    assert.are.equal(20000, #all)
    local lane1, lane2 = lane_points(song, 1), lane_points(song, 2)
    assert.are.equal(16384, #lane1)
    for k, point in ipairs(lane1) do
      assert.are.same(all[k], point)
    end
    -- The rest starts again at line 1 of the next pattern.
    for k, point in ipairs(lane2) do
      assert.are.same({ all[16384 + k][1] - 64, all[16384 + k][2] }, point)
    end
    assert.are.equal(20000 - 16384, #lane2)
  end)

  it("imports a split's parts, one a pattern, whichever part is picked", function()
    local wav = folder .. "/sample.wav"
    write_wav(wav, 8000, 3)
    run(CONVERTER, "--decode", "--tempo", "140", "--split", "8", "--per-line", "8", "--reduce", "0.02",
      "-q", "-o", folder .. "/direct/pad.xml", wav)
    -- 3 s at 140 BPM, 4 LPB: 28 lines, parts of 8, 8, 8 and 4.
    local song = standin.song({ lines = { 8, 8, 8, 8, 8 }, position = 1 })
    local app = standin.app({ file = folder .. "/direct/pad-003.xml" })
    flows.import_documents(environment(song, app))
    assert.are.same({}, app.errors)
    for part = 1, 4 do
      assert.are.same(document_points(string.format("%s/direct/pad-%03d.xml", folder, part)), lane_points(song, part))
    end
    assert.are.same({}, lane_points(song, 5))
    assert.are.equal(2, standin.lane(song, 1).playmode)
  end)

  it("shows the converter's one-line error and changes nothing when it cannot convert the sample", function()
    local junk = folder .. "/junk.wav"
    local file = assert(io.open(junk, "wb"))
    file:write("this is no sound file at all, only text")
    file:close()
    local song = standin.song({ lines = { 16, 16 }, sample = { path = junk, frames = 100 } })
    local app = standin.app({ prompt = function() return "Convert" end })
    flows.sample_to_automation(environment(song, app))
    assert.are.equal(1, #app.errors)
    assert.truthy(app.errors[1]:match("^morvelin%-convert: .*it's 1%.wav: not a sound file it can read"), app.errors[1])
    assert.is_nil(app.errors[1]:find("\n"))
    assert.is_nil(standin.lane(song, 1))
    assert.are.same({}, song.log.undo)
    assert.are.equal("", leftovers())
  end)
end)
