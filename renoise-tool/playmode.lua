-- The documents' play modes as the running API's constants. The API 1.0
-- reference names the joined modes PLAYMODE_LINEAR and PLAYMODE_CUBIC, the
-- API 6.1 one PLAYMODE_LINES and PLAYMODE_CURVES; which names API 5 has,
-- the references do not tell, so the tool takes whichever this Renoise has.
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
    -- Whether Renoise errs on a name its class lacks, the reference does not
    -- say: a missing name and such an error both mean "try the next".
    local found, value = pcall(function() return constants[name] end)
    if found and value ~= nil then
      return value
    end
  end
  failure.raise("", string.format("this Renoise has no play mode for %q", tostring(mode)))
end

return playmode
