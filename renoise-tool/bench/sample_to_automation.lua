-- "Sample to automation" through the tool's Lua, with the stand-in of the
-- Renoise API and the real converter, on a 10 s 44.1 kHz stereo sample in
-- patterns of 64 lines at 120 BPM, 4 LPB: 80 lines, across two patterns.
--
--   lua5.1 renoise-tool/bench/sample_to_automation.lua CONVERTER FOLDER MODE N
--
-- FOLDER holds the sample (made on the first run) and the bundle. MODE
-- "preview": the dialog opens, its first preview is drawn, then N choices
-- change, each followed by an idle moment, so N more previews; Cancel.
-- MODE "write": the dialog opens, its first preview is drawn, Convert writes
-- it (nothing converted again). Timed from outside (hyperfine): one
-- preview is the difference of N and 0 changes over N.
local here = arg[0]:match("^(.*)[/\\]bench[/\\][^/\\]+$") or "."
package.path = here .. "/?.lua;" .. here .. "/tests/?.lua;" .. package.path

local flows = require("flows")
local options = require("options")
local samples = require("samples")
local standin = require("standin")

local converter, folder, mode, count = arg[1], arg[2], arg[3], tonumber(arg[4] or "0")
assert(converter and folder and (mode == "preview" or mode == "write"), "see the header for the arguments")

local RATE, SECONDS = 44100, 10

local function exists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
  end
  return file ~= nil
end

-- A 16-bit stereo WAV: a 3 Hz swell of a 220 Hz tone, and a 5 Hz one.
local function write_wav(path)
  local frames = RATE * SECONDS
  local le = samples.le
  local codes = {}
  for i = 0, frames - 1 do
    local t = i / RATE
    local tone = math.sin(2 * math.pi * 220 * t)
    local left = math.floor(20000 * math.abs(math.sin(2 * math.pi * 3 * t)) * tone + 0.5)
    local right = math.floor(20000 * math.abs(math.sin(2 * math.pi * 5 * t)) * tone + 0.5)
    codes[#codes + 1] = le(left % 65536, 2) .. le(right % 65536, 2)
  end
  local data = table.concat(codes)
  local file = assert(io.open(path, "wb"))
  file:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(2, 2), le(RATE, 4),
    le(RATE * 4, 4), le(4, 2), le(16, 2), "data", le(#data, 4), data)
  file:close()
end

local wav = folder .. "/bench-10s-stereo.wav"
if not exists(wav) then
  write_wav(wav)
end
local bundle = folder .. "/org.morvelin.Morvelin.xrnx"
if not exists(bundle .. "/bin/linux/morvelin-convert") then
  assert(os.execute(string.format("mkdir -p '%s/bin/linux' && ln -sf '%s' '%s/bin/linux/morvelin-convert'",
    bundle, converter, bundle)) == 0)
end

local song = standin.song({ lines = { 64, 64 }, bpm = 120, lpb = 4,
  sample = { path = wav, frames = RATE * SECONDS, rate = RATE, channels = 2 } })
local idle, bang = standin.observable()
local prefs = standin.preferences(options.DEFAULTS)
prefs.follow.value = "rms"
local temp = 0
-- The choices that change: the window's length in ms, 10, 11, 12, ...
local app = standin.app({ prompt = function(_, content)
  bang()
  for k = 1, count do
    standin.set(content, "window_ms", 10 + k)
    bang()
  end
  return mode == "write" and "Convert" or "Cancel"
end })
flows.sample_to_automation({
  song = song, app = app, view_builder = standin.view_builder, constants = song.constants, prefs = prefs,
  platform = "LINUX", bundle_path = bundle, execute = os.execute, remove = os.remove, exists = exists, idle = idle,
  temp_name = function(extension)
    temp = temp + 1
    return string.format("%s/temp-%d%s", folder, temp, extension)
  end,
})
-- The dialog does not wait: the user answers it once it is open.
app.respond()
assert(#app.errors == 0, app.errors[1])
if mode == "write" then
  assert(#standin.lane_points(song, 1) + #standin.lane_points(song, 2) == 80 * 256, "the envelope was not written")
end
