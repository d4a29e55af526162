-- The dialog's choices and the song's figures as the converter's arguments.
-- Every argument is a number checked here, or a fixed word: no text the
-- user typed reaches the command line.
local decimal = require("decimal")
local failure = require("failure")

local options = {}

options.FOLLOW = { "bytes", "wave", "peak", "rms" }
options.LENGTH = { "pattern", "tempo" }
options.PER_LINE = { 256, 128, 64, 32, 16, 8, 4, 2, 1 }

-- The defaults, which are also the tool's preferences' fields.
options.DEFAULTS = {
  follow = "wave",
  window_ms = 10,
  length = "tempo",
  per_line = 256,
  attack_ms = 0,
  release_ms = 0,
  hold_ms = 0,
  range_low_percent = 0,
  range_high_percent = 100,
  reduce_permille = 0,
}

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

-- `choices`: the fields of DEFAULTS. `song`: { lines = the selected
-- pattern's lines, bpm = , lpb = } from the song. Returns the arguments
-- before -o and the input.
function options.arguments(choices, song)
  local follow = choices.follow
  if not one_of(follow, options.FOLLOW) then
    failure.raise("", "unknown choice of what to follow: " .. tostring(follow))
  end
  local args = { "--decode" }
  if follow == "bytes" then
    -- Every frame one point, 1/256 line apart, as the window makes every
    -- byte of an 8-bit sample one point: the span follows from the frames.
    args[#args + 1] = "--points"
    args[#args + 1] = string.format("%d", whole("the sample's frames", song.frames, 1, 2147483647))
  else
    if follow == "peak" or follow == "rms" then
      args[#args + 1] = "--follow"
      args[#args + 1] = follow
      args[#args + 1] = "--window"
      args[#args + 1] = string.format("%d", whole("The window (ms)", choices.window_ms, 1, 10000))
      for _, shaping in ipairs({ "attack", "release", "hold" }) do
        local ms = whole("The " .. shaping .. " (ms)", choices[shaping .. "_ms"], 0, 10000)
        if ms > 0 then
          args[#args + 1] = "--" .. shaping
          args[#args + 1] = string.format("%d", ms)
        end
      end
    end
    if choices.length == "pattern" then
      args[#args + 1] = "--lines"
      args[#args + 1] = string.format("%d", whole("The pattern's lines", song.lines, 1, 512))
    elseif choices.length == "tempo" then
      args[#args + 1] = "--tempo"
      args[#args + 1] = decimal.format(number("The song's BPM", song.bpm, 32, 999), 2)
      args[#args + 1] = "--lpb"
      args[#args + 1] = string.format("%d", whole("The song's LPB", song.lpb, 1, 256))
    else
      failure.raise("", "unknown choice of length: " .. tostring(choices.length))
    end
    if not one_of(choices.per_line, options.PER_LINE) then
      failure.raise("", "points a line must be 1, 2, 4, ... or 256, not " .. tostring(choices.per_line))
    end
    if choices.per_line ~= 256 then
      args[#args + 1] = "--per-line"
      args[#args + 1] = string.format("%d", choices.per_line)
    end
  end
  local low = whole("The range's low end (%)", choices.range_low_percent, 0, 100)
  local high = whole("The range's high end (%)", choices.range_high_percent, 0, 100)
  if low ~= 0 or high ~= 100 then
    args[#args + 1] = "--range"
    args[#args + 1] = decimal.format(low / 100, 2) .. ":" .. decimal.format(high / 100, 2)
  end
  local reduce = whole("The reduction (1/1000)", choices.reduce_permille, 0, 999)
  if reduce > 0 then
    args[#args + 1] = "--reduce"
    args[#args + 1] = decimal.format(reduce / 1000, 3)
  end
  return args
end

return options
