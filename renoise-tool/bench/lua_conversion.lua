-- "Sample to automation" converted in Lua (the macOS path), with the
-- stand-in of the Renoise API, from Convert to the lanes written:
--
--   lua5.1 renoise-tool/bench/lua_conversion.lua short|song [preview]
--
-- "short": a 10 s 44.1 kHz stereo sample to one 64-line pattern, RMS with
-- attack and release. "song": a 3 min 44.1 kHz stereo song in real time at
-- 128 BPM and 16 LPB, RMS with attack and release: 6,144 lines, 96 patterns
-- of 64 lines. Prints the CPU seconds from Convert to the lanes written, the
-- idle moments it took, the longest of them (how long Renoise would not
-- answer) and how many times the progress was shown. The sample's frames
-- come from a table of one period each, as cheap to read as Renoise's.
-- With "preview": the dialog's preview instead, from its opening to the
-- picture shown (converted and drawn in idle moments, into a temporary
-- folder), then Cancel; prints the CPU seconds, the idle moments and the
-- longest, and those of the drawing alone.
local here = arg[0]:match("^(.*)[/\\]bench[/\\][^/\\]+$") or "."
package.path = here .. "/?.lua;" .. here .. "/tests/?.lua;" .. package.path

local flows = require("flows")
local options = require("options")
local standin = require("standin")

local CASES = {
  short = { seconds = 10, lines = { 64 }, bpm = 120, lpb = 4, length = "pattern" },
  song = { seconds = 180, lines = {}, bpm = 128, lpb = 16, length = "tempo" },
}
for k = 1, 96 do
  CASES.song.lines[k] = 64
end

local case = CASES[arg[1]]
assert(case, "see the header for the arguments")
local preview = arg[2] == "preview"

local RATE = 44100
local frames = RATE * case.seconds
-- Channel 1 a 441 Hz tone, channel 2 one of 630 Hz (whole periods of 100
-- and 70 frames), each swelling once a second.
local periods = { {}, {} }
for i = 0, 99 do
  periods[1][i] = 0.8 * math.sin(2 * math.pi * i / 100)
end
for i = 0, 69 do
  periods[2][i] = 0.6 * math.sin(2 * math.pi * i / 70)
end
local swell = {}
for i = 0, RATE - 1 do
  swell[i] = 0.2 + 0.8 * math.sin(math.pi * i / RATE) ^ 2
end
local function channel(c, length)
  local period = periods[c]
  return setmetatable({}, { __index = function(_, frame)
    local i = frame - 1
    return period[i % length] * swell[i % RATE]
  end })
end

local song = standin.song({ lines = case.lines, bpm = case.bpm, lpb = case.lpb,
  sample = { frames = frames, rate = RATE, channels = 2, samples = { channel(1, 100), channel(2, 70) } } })
local bang
local whole, drawing = { moments = 0, longest = 0 }, { seconds = 0, moments = 0, longest = 0 }
local app = standin.app({ prompt = function(_, content)
  if not preview then
    return "Convert"
  end
  local figures = standin.find(content, "figures")
  repeat
    local before = os.clock()
    bang()
    local took = os.clock() - before
    whole.moments, whole.longest = whole.moments + 1, math.max(whole.longest, took)
    if figures.text:find("drawing", 1, true) or figures.text:find("point", 1, true) then
      drawing.seconds = drawing.seconds + took
      drawing.moments = drawing.moments + 1
      drawing.longest = math.max(drawing.longest, took)
    end
  until not figures.text:find("^Preview: ")
  assert(figures.text:find("point", 1, true), figures.text)
  return "Cancel"
end })
local prefs = standin.preferences(options.DEFAULTS)
for key, value in pairs({ follow = "rms", window_ms = 10, attack_ms = 5, release_ms = 100, length = case.length }) do
  prefs[key].value = value
end
local idle
idle, bang = standin.observable()
local folder = assert(io.popen("mktemp -d")):read("*l")
local env = {
  song = song, app = app, view_builder = standin.view_builder, constants = standin.constants("current"),
  prefs = prefs, platform = "MACINTOSH", bundle_path = folder, exists = standin.io_exists,
  execute = function() error("no program runs on this path") end,
  temp_name = function() error("no file is needed on this path") end,
  remove = os.remove, idle = idle, clock = os.clock, open = io.open,
}

local start = os.clock()
flows.sample_to_automation(env)
-- The dialog does not wait: the user answers it once it is open.
app.respond()
local moments, longest = 0, 0
repeat
  local before = os.clock()
  local heard = bang()
  longest = math.max(longest, os.clock() - before)
  moments = moments + heard
until heard == 0
local seconds = os.clock() - start
os.remove(folder)
assert(#app.errors == 0, tostring(app.errors[1]))
if preview then
  print(string.format("%s preview: %.2f s CPU, %d idle moments, the longest %.3f s; drawing %.2f s in %d, "
    .. "the longest %.3f s", arg[1], seconds, whole.moments, whole.longest, drawing.seconds, drawing.moments,
    drawing.longest))
  return
end
local shown = 0
for _, status in ipairs(app.statuses) do
  if status:find("converting", 1, true) then
    shown = shown + 1
  end
end
print(string.format("%s: %.2f s CPU, %d idle moments, the longest %.3f s, progress shown %d times; %s",
  arg[1], seconds, moments, longest, shown, app.statuses[#app.statuses]))
