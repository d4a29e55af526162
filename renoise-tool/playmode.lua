-- The documents' play modes as the running API's constants: API 5 and later
-- name the joined modes PLAYMODE_LINES and PLAYMODE_CURVES, the first API
-- versions PLAYMODE_LINEAR and PLAYMODE_CUBIC.
local failure = require("failure")

local playmode = {}

local NAMES = {
  Points = { "PLAYMODE_POINTS" },
  Linear = { "PLAYMODE_LINES", "PLAYMODE_LINEAR" },
  Curve = { "PLAYMODE_CURVES", "PLAYMODE_CUBIC" },
}

-- `constants` is renoise.PatternTrackAutomation.
function playmode.constant(mode, constants)
  for _, name in ipairs(NAMES[mode] or {}) do
    local value = constants[name]
    if value ~= nil then
      return value
    end
  end
  failure.raise("", string.format("this Renoise has no play mode for %q", tostring(mode)))
end

return playmode
