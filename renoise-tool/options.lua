-- The dialog's choices and the song's figures as the converter's arguments.
-- Every argument is a number checked here, or a fixed word: no text the
-- user typed reaches the command line.
local decimal = require("decimal")
local failure = require("failure")

local options = {}

options.FOLLOW = { "bytes", "wave", "peak", "rms" }
options.LENGTH = { "pattern", "lines", "tempo" }
options.PER_LINE = { 256, 128, 64, 32, 16, 8, 4, 2, 1 }
options.PLAY_MODE = { "auto", "curve", "linear", "points" }
-- The named bands, in Hz; 0 as the high end is the highest the sound holds.
options.BAND = { "full", "kick", "bass", "snare", "hats", "custom" }
options.BANDS = {
  kick = { 30, 150 },
  bass = { 40, 250 },
  snare = { 150, 4000 },
  hats = { 6000, 0 },
}
-- The highest frequency a custom band's ends may name.
options.MAX_HZ = 96000

-- The defaults, which are also the tool's preferences' fields.
options.DEFAULTS = {
  follow = "wave",
  window_ms = 10,
  length = "tempo",
  length_lines = 64,
  per_line = 256,
  attack_ms = 0,
  release_ms = 0,
  hold_ms = 0,
  range_low_percent = 0,
  range_high_percent = 100,
  reduce_permille = 0,
  band = "full",
  band_low_hz = 20,
  band_high_hz = 0,
  db_floor = 0,
  normalize = false,
  gate = false,
  gate_open_percent = 50,
  gate_close_percent = 50,
  gate_floor_percent = -1,
  invert = false,
  channel = 0,
  play_mode = "auto",
  more = false,
}

-- The most points a line that keep every point on a parameter's time grid
-- of `quantum` lines (renoise.DeviceParameter.time_quantum: 1/256 for most,
-- 1 for BPM, LPB and TPL): the largest power of two n from 1 to 256 whose
-- step 1/n is a whole number of quanta.
function options.per_line_limit(quantum)
  if type(quantum) ~= "number" or quantum <= 1 / 256 then
    return 256
  end
  for _, n in ipairs(options.PER_LINE) do
    local steps = 1 / (n * quantum)
    if steps >= 1 - 1e-9 and math.abs(steps - math.floor(steps + 0.5)) < 1e-9 then
      return n
    end
  end
  return 1
end

local function one_of(value, list)
  for _, item in ipairs(list) do
    if item == value then
      return true
    end
  end
  return false
end

local function whole(name, value, low, high)
  if type(value) ~= "number" or value ~= math.floor(value) or value < low or value > high then
    failure.raise("", string.format("%s must be a whole number from %d to %d, not %s",
      name, low, high, tostring(value)))
  end
  return value
end

local function number(name, value, low, high)
  if type(value) ~= "number" or value ~= value or value < low or value > high then
    failure.raise("", string.format("%s must be a number from %s to %s, not %s",
      name, tostring(low), tostring(high), tostring(value)))
  end
  return value
end

local function add(args, ...)
  for _, word in ipairs({ ... }) do
    args[#args + 1] = word
  end
end

-- A frame's time in seconds, with the digits that make --start and --end
-- round back to exactly that frame. Lua 5.1's string.format writes the
-- locale's decimal separator (LuaJIT's does not), and Renoise may run under
-- one with a comma: it becomes ".".
local function seconds(frame, rate)
  local separator = string.format("%.1f", 0.5):sub(2, 2)
  local text = string.format("%.17g", frame / rate)
  if separator ~= "." then
    text = text:gsub("%" .. separator, ".", 1)
  end
  return text
end

local function band_arguments(args, choices)
  local band = choices.band
  if not one_of(band, options.BAND) then
    failure.raise("", "unknown choice of band: " .. tostring(band))
  end
  if band == "full" then
    return
  end
  local low, high
  if band == "custom" then
    low = whole("The band's low end (Hz)", choices.band_low_hz, 0, options.MAX_HZ)
    high = whole("The band's high end (Hz)", choices.band_high_hz, 0, options.MAX_HZ)
    if high ~= 0 and high <= low then
      failure.raise("", string.format("the band's high end (%d Hz) must lie above its low end (%d Hz)", high, low))
    end
  else
    low, high = options.BANDS[band][1], options.BANDS[band][2]
  end
  add(args, "--band", string.format("%d:", low) .. (high == 0 and "max" or string.format("%d", high)))
end

-- What a follower adds: the window and its shaping, the dB floor, the gate.
local function follower_arguments(args, choices)
  add(args, "--follow", choices.follow,
    "--window", string.format("%d", whole("The window (ms)", choices.window_ms, 1, 10000)))
  for _, shaping in ipairs({ "attack", "release", "hold" }) do
    local ms = whole("The " .. shaping .. " (ms)", choices[shaping .. "_ms"], 0, 10000)
    if ms > 0 then
      add(args, "--" .. shaping, string.format("%d", ms))
    end
  end
  local floor = whole("The dB floor", choices.db_floor, -120, 0)
  if floor ~= 0 then
    add(args, "--db", string.format("%d", floor))
  end
  if choices.gate then
    local open = whole("The gate's opening level (%)", choices.gate_open_percent, 0, 100)
    local close = whole("The gate's closing level (%)", choices.gate_close_percent, 0, open)
    add(args, "--gate", decimal.format(open / 100, 2) .. ":" .. decimal.format(close / 100, 2))
    -- Over a floor the gate passes the level; without one it gives 1 and 0.
    local gate_floor = whole("The gate's floor (%)", choices.gate_floor_percent, -1, 100)
    if gate_floor >= 0 then
      add(args, "--gate-floor", decimal.format(gate_floor / 100, 2))
    end
  end
end

local function length_arguments(args, choices, song)
  if choices.length == "pattern" then
    add(args, "--lines", string.format("%d", whole("The pattern's lines", song.lines, 1, 512)))
  elseif choices.length == "lines" then
    add(args, "--lines", string.format("%d", whole("The number of lines", choices.length_lines, 1, 512)))
  elseif choices.length == "tempo" then
    add(args, "--tempo", decimal.format(number("The song's BPM", song.bpm, 32, 999), 2),
      "--lpb", string.format("%d", whole("The song's LPB", song.lpb, 1, 256)))
  else
    failure.raise("", "unknown choice of length: " .. tostring(choices.length))
  end
end

-- `choices`: the fields of DEFAULTS. `song`: { lines = the selected
-- pattern's lines, bpm, lpb, frames = the sample's frames, rate = its
-- frames a second, channels = its channels, first/last = the selection's
-- first and last frame (from 1) or nil for the whole sample, quantum = the
-- parameter's time quantum in lines or nil, band_off = why there is no
-- band filter here, or nil }. Returns the arguments before
-- -o and the input.
function options.arguments(choices, song)
  local follow = choices.follow
  if not one_of(follow, options.FOLLOW) then
    failure.raise("", "unknown choice of what to follow: " .. tostring(follow))
  end
  local args = { "--decode" }
  local channel = whole("The channel", choices.channel, 0, song.channels or 1)
  if channel > 0 then
    add(args, "--channel", string.format("%d", channel))
  end
  local frames = whole("the sample's frames", song.frames, 1, 2147483647)
  if song.first then
    local first = whole("The selection's first frame", song.first, 1, frames)
    local last = whole("The selection's last frame", song.last, first, frames)
    local rate = whole("The sample's rate", song.rate, 1, 1000000)
    add(args, "--start", seconds(first - 1, rate), "--end", seconds(last, rate))
    frames = last - first + 1
  end
  if not song.band_off then
    band_arguments(args, choices)
  end
  local limit = options.per_line_limit(song.quantum)
  if follow == "bytes" then
    if limit < 256 then
      failure.raise("", string.format("this parameter's automation keeps to a grid of %d point%s a line:"
        .. " every frame as one point 1/256 line apart cannot stand on it; follow the waveform or the level",
        limit, limit == 1 and "" or "s"))
    end
    -- Every frame one point, 1/256 line apart, as the window makes every
    -- byte of an 8-bit sample one point: the span follows from the frames.
    add(args, "--points", string.format("%d", frames))
  else
    if follow == "peak" or follow == "rms" then
      follower_arguments(args, choices)
    end
    length_arguments(args, choices, song)
    if not one_of(choices.per_line, options.PER_LINE) then
      failure.raise("", "points a line must be 1, 2, 4, ... or 256, not " .. tostring(choices.per_line))
    end
    local per_line = math.min(choices.per_line, limit)
    if per_line ~= 256 then
      add(args, "--per-line", string.format("%d", per_line))
    end
  end
  if type(choices.normalize) ~= "boolean" or type(choices.invert) ~= "boolean" then
    failure.raise("", "normalize and invert are on or off")
  end
  if choices.normalize then
    add(args, "--normalize")
  end
  if choices.invert then
    add(args, "--invert")
  end
  local low = whole("The range's low end (%)", choices.range_low_percent, 0, 100)
  local high = whole("The range's high end (%)", choices.range_high_percent, 0, 100)
  if low ~= 0 or high ~= 100 then
    add(args, "--range", decimal.format(low / 100, 2) .. ":" .. decimal.format(high / 100, 2))
  end
  local reduce = whole("The reduction (1/1000)", choices.reduce_permille, 0, 999)
  if reduce > 0 then
    add(args, "--reduce", decimal.format(reduce / 1000, 3))
  end
  if not one_of(choices.play_mode, options.PLAY_MODE) then
    failure.raise("", "unknown play mode: " .. tostring(choices.play_mode))
  end
  if choices.play_mode ~= "auto" then
    add(args, "--play-mode", choices.play_mode)
  end
  return args
end

return options
