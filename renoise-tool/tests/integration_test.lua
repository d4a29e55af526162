-- The tool's Lua code with the real converter (MORVELIN_CONVERT names the
-- build's), writing into the stand-in's lanes. What it writes is compared
-- with documents the test asks the converter for itself, read by a pattern
-- of this file rather than by the tool's parser.
local flows = require("flows")
local options = require("options")
local samples = require("samples")
local standin = require("standin")
local shell_word, run, read = samples.shell_word, samples.run, samples.read

local CONVERTER = os.getenv("MORVELIN_CONVERT")

-- A 16-bit WAV of `seconds` at `rate`: a 2 Hz sine, swelling; a second
-- channel, if asked for, a 7 Hz sine, fading. `first` and `last` (frames
-- from 1) keep only those frames of it. Returns the frames of the whole.
local function write_wav(path, rate, seconds, channels, first, last)
  channels = channels or 1
  local frames = rate * seconds
  first, last = first or 1, last or frames
  local le = samples.le
  local codes = {}
  for i = first - 1, last - 1 do
    local t = i / rate
    local s = math.floor(30000 * (t / seconds) * math.sin(2 * math.pi * 2 * t) + 0.5)
    codes[#codes + 1] = le(s % 65536, 2)
    if channels == 2 then
      s = math.floor(30000 * (1 - t / seconds) * math.sin(2 * math.pi * 7 * t) + 0.5)
      codes[#codes + 1] = le(s % 65536, 2)
    end
  end
  local data = table.concat(codes)
  local file = assert(io.open(path, "wb"))
  file:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(channels, 2), le(rate, 4),
    le(rate * 2 * channels, 4), le(2 * channels, 2), le(16, 2), "data", le(#data, 4), data)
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
    app.respond()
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
    app.respond()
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
    app.respond()
    assert.are.equal(1, #app.errors)
    assert.truthy(app.errors[1]:match("^morvelin%-convert: .*it's 1%.wav: not a sound file it can read"), app.errors[1])
    assert.is_nil(app.errors[1]:find("\n"))
    assert.is_nil(standin.lane(song, 1))
    assert.are.same({}, song.log.undo)
    assert.are.equal("", leftovers())
  end)

  -- Each row: the dialog's choices, and the converter's own options for the
  -- same envelope, written here by hand. A 2 s stereo sample at 8000 Hz in
  -- one pattern of 16 lines.
  local by_hand = {
    { "the kick's band of the RMS level", { follow = "rms", band = "kick" },
      { "--band", "30:150", "--follow", "rms", "--window", "10", "--lines", "16" } },
    { "the peak in dB, gated", { follow = "peak", db_floor = -48, gate = true, gate_open_percent = 40,
      gate_close_percent = 20 },
      { "--follow", "peak", "--window", "10", "--db", "-48", "--gate", "0.4:0.2", "--lines", "16" } },
    { "the peak gated over a floor", { follow = "peak", gate = true, gate_open_percent = 40, gate_close_percent = 20,
      gate_floor_percent = 15 },
      { "--follow", "peak", "--window", "10", "--gate", "0.4:0.2", "--gate-floor", "0.15", "--lines", "16" } },
    { "the level shaped in time", { follow = "rms", window_ms = 30, attack_ms = 20, release_ms = 150, hold_ms = 40 },
      { "--follow", "rms", "--window", "30", "--attack", "20", "--release", "150", "--hold", "40", "--lines", "16" } },
    { "the waveform normalized, inverted, in a range, reduced, as points",
      { normalize = true, invert = true, range_low_percent = 10, range_high_percent = 90, reduce_permille = 20,
        play_mode = "points" },
      { "--lines", "16", "--normalize", "--invert", "--range", "0.1:0.9", "--reduce", "0.02",
        "--play-mode", "points" } },
    { "the second channel above 100 Hz, 16 points a line",
      { channel = 2, band = "custom", band_low_hz = 100, band_high_hz = 0, per_line = 16 },
      { "--channel", "2", "--band", "100:max", "--lines", "16", "--per-line", "16" } },
    { "the bass's band of the mix, as lines", { band = "bass", play_mode = "linear" },
      { "--band", "40:250", "--lines", "16", "--play-mode", "linear" } },
  }
  for _, case in ipairs(by_hand) do
    it("writes what the converter makes by hand for " .. case[1], function()
      local wav = folder .. "/stereo.wav"
      local frames = write_wav(wav, 8000, 2, 2)
      local song = standin.song({ lines = { 16 }, sample = { path = wav, frames = frames, rate = 8000, channels = 2 } })
      local app = standin.app({ prompt = function() return "Convert" end })
      local choices = { length = "pattern" }
      for key, value in pairs(case[2]) do
        choices[key] = value
      end
      flows.sample_to_automation(environment(song, app, choices))
      app.respond()
      assert.are.same({}, app.errors)
      local args = { CONVERTER, "--decode" }
      for _, arg in ipairs(case[3]) do
        args[#args + 1] = arg
      end
      for _, arg in ipairs({ "-q", "-o", folder .. "/direct/d.xml", wav }) do
        args[#args + 1] = arg
      end
      run(unpack(args))
      local expected = document_points(folder .. "/direct/d.xml")
      assert.is_true(#expected > 0)
      assert.are.same(expected, lane_points(song, 1))
      local modes = { Points = 1, Linear = 2, Curve = 3 }
      assert.are.equal(modes[read(folder .. "/direct/d.xml"):match("<PlayMode>(%a+)</PlayMode>")],
        standin.lane(song, 1).playmode)
      assert.are.equal("", leftovers())
    end)
  end

  -- The selection's frames, cut out of the sound here, converted by hand.
  local selections = {
    { "every frame of it one point", { follow = "bytes" }, { "--points", "7000" } },
    { "its waveform over the pattern", { length = "pattern" }, { "--lines", "32" } },
  }
  for _, case in ipairs(selections) do
    it("converts only the sample editor's selection, frame for frame: " .. case[1], function()
      local wav = folder .. "/sample.wav"
      local frames = write_wav(wav, 8000, 2)
      write_wav(folder .. "/direct/cut.wav", 8000, 2, 1, 1001, 8000)
      local song = standin.song({ lines = { 32 }, sample = { path = wav, frames = frames, rate = 8000,
        selection = { 1001, 8000 } } })
      local app = standin.app({ prompt = function() return "Convert" end })
      flows.sample_to_automation(environment(song, app, case[2]))
      app.respond()
      assert.are.same({}, app.errors)
      assert.are.equal("Converts the selection, frames 1001 to 8000", standin.texts(app.dialogs[1].content)[1])
      local args = { CONVERTER, "--decode" }
      for _, arg in ipairs(case[3]) do
        args[#args + 1] = arg
      end
      for _, arg in ipairs({ "-q", "-o", folder .. "/direct/cut.xml", folder .. "/direct/cut.wav" }) do
        args[#args + 1] = arg
      end
      run(unpack(args))
      assert.are.same(document_points(folder .. "/direct/cut.xml"), lane_points(song, 1))
    end)
  end

  it("writes whole-line points only, inside the pattern, for a parameter with a time quantum of 1", function()
    local wav = folder .. "/sample.wav"
    local frames = write_wav(wav, 8000, 3)
    -- 3 s at 100 BPM and 4 LPB: 20 lines, in a pattern of 20.
    local song = standin.song({ lines = { 20 }, bpm = 100, lpb = 4, quantum = 1,
      sample = { path = wav, frames = frames, rate = 8000 } })
    local app = standin.app({ prompt = function() return "Convert" end })
    flows.sample_to_automation(environment(song, app, { follow = "rms", length = "tempo", per_line = 256 }))
    app.respond()
    assert.are.same({}, app.errors)
    local points = lane_points(song, 1)
    assert.are.equal(20, #points)
    for k, point in ipairs(points) do
      assert.are.equal(k, point[1])
    end
  end)

  -- Runs the dialog with `steps(content, idle)` in place of the user, who
  -- then presses `button`; counts the converter's runs.
  local function dialog_run(steps, button, choices)
    local wav = folder .. "/sample.wav"
    local frames = write_wav(wav, 8000, 2)
    local song = standin.song({ lines = { 16, 16 }, sample = { path = wav, frames = frames, rate = 8000 } })
    local env
    local seen = {}
    local app = standin.app({ prompt = function(_, content)
      steps(content, env.bang, seen)
      return button
    end })
    env = environment(song, app, choices)
    local idle, bang = standin.observable()
    env.idle, env.bang = idle, bang
    local runs = 0
    env.execute = function(line)
      runs = runs + 1
      return os.execute(line)
    end
    flows.sample_to_automation(env)
    app.respond()
    -- The idle moments after the answer: the tool hears none once it has
    -- noticed the dialog closed.
    for _ = 1, 3 do
      bang()
    end
    return song, app, runs, seen, bang
  end

  it("previews on idle moments, the last of several changes only, and writes what it showed", function()
    local song, app, runs, seen = dialog_run(function(content, bang, seen)
      assert.are.equal(1, bang())
      seen.first = standin.find(content, "figures").text
      seen.first_bitmap = standin.find(content, "preview").bitmap
      standin.set(content, "follow", 4)
      standin.set(content, "per_line", 5)
      standin.set(content, "length", 2)
      standin.set(content, "length_lines", 24)
      bang()
      bang()
      seen.second = standin.find(content, "figures").text
      seen.second_bitmap = standin.find(content, "preview").bitmap
      seen.pictures = assert(io.popen("ls -A " .. shell_word(bundle))):read("*a")
    end, "Convert", { follow = "wave", length = "pattern" })
    assert.are.same({}, app.errors)
    assert.are.equal("pattern 0 (sequence 0), 16 lines, 4,096 points, Curve", seen.first)
    assert.are.equal("patterns 0 to 1 (sequence 0 to 1), 24 lines, 384 points, Curve", seen.second)
    assert.are.equal("morvelin-preview-1.bmp", seen.first_bitmap)
    assert.are.equal("morvelin-preview-2.bmp", seen.second_bitmap)
    -- The first picture goes once the second is shown.
    assert.are.equal("bin\nmorvelin-preview-2.bmp\n", seen.pictures)
    -- The check that the converter starts, two previews, and the second
    -- one's document written.
    assert.are.equal(3, runs)
    assert.are.equal(16 * 16, #lane_points(song, 1))
    assert.are.equal(8 * 16, #lane_points(song, 2))
    assert.are.equal("bin\n", assert(io.popen("ls -A " .. shell_word(bundle))):read("*a"))
    assert.are.equal("", leftovers())
  end)

  for _, how in ipairs({ "Cancel", "closed by its window" }) do
    it("leaves every lane and no file behind when the dialog is " .. how .. " after a preview", function()
      local song, app, runs, _, bang = dialog_run(function(content, bang)
        bang()
        standin.set(content, "follow", 3)
        bang()
      end, how == "Cancel" and "Cancel" or nil)
      assert.are.same({}, app.errors)
      -- The check that the converter starts, and two previews.
      assert.are.equal(3, runs)
      assert.is_nil(standin.lane(song, 1))
      assert.are.same({}, song.log.undo)
      assert.are.equal("bin\n", assert(io.popen("ls -A " .. shell_word(bundle))):read("*a"))
      assert.are.equal("", leftovers())
      -- The tool hears no idle moments once the dialog is closed.
      assert.are.equal(0, bang())
    end)
  end

  -- The header of a BMP file: { magic, width, height, bits a pixel }.
  local function bmp_header(path)
    local data = read(path)
    local function le(at, bytes)
      local value = 0
      for k = bytes, 1, -1 do
        value = value * 256 + data:byte(at + k)
      end
      return value
    end
    local height = le(22, 4)
    if height >= 2 ^ 31 then
      height = 2 ^ 32 - height -- rows from the top
    end
    return { data:sub(1, 2), le(18, 4), height, le(28, 2) }, data
  end

  -- 24 lines over the song's two patterns of 16: the second begins at
  -- x = 56 + 920 x 16 / 24, the first at the plot's left edge, 56.
  it("marks in the preview where each pattern of the song begins", function()
    local data
    dialog_run(function(content, bang)
      standin.set(content, "length", 2)
      standin.set(content, "length_lines", 24)
      bang()
      local _
      _, data = bmp_header(bundle .. "/" .. standin.find(content, "preview").bitmap)
    end, "Cancel", { follow = "wave" })
    local function pixel(x, y)
      local at = 54 + (399 - y) * 3000 + 3 * x
      return { data:byte(at + 3), data:byte(at + 2), data:byte(at + 1) }
    end
    for _, y in ipairs({ 100, 300 }) do
      assert.are.same({ 0x3c, 0x5a, 0x8c }, pixel(669, y))
      assert.are.same({ 0x3c, 0x5a, 0x8c }, pixel(56, y))
      assert.are_not.same({ 0x3c, 0x5a, 0x8c }, pixel(400, y))
    end
  end)

  it("draws the preview as a BMP of 1000 by 400 pixels that changes with a choice", function()
    local pictures = {}
    dialog_run(function(content, bang)
      for _, follow in ipairs({ 2, 4 }) do
        standin.set(content, "follow", follow)
        bang()
        local header, data = bmp_header(bundle .. "/" .. standin.find(content, "preview").bitmap)
        pictures[#pictures + 1] = { header = header, data = data }
      end
    end, "Cancel", { follow = "peak" })
    for _, picture in ipairs(pictures) do
      assert.are.same({ "BM", 1000, 400, 24 }, picture.header)
    end
    assert.are_not.equal(pictures[1].data, pictures[2].data)
  end)
end)
