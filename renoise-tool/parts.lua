-- The documents of a split: NAME-001.xml, NAME-002.xml, ... with three
-- digits, or more without a leading zero, as the converter names them.
local parts = {}

local function split_name(path)
  local base, number, extension = path:match("^(.*)%-(%d%d%d+)(%.[xX][mM][lL])$")
  if not base or (#number > 3 and number:sub(1, 1) == "0") then
    return nil
  end
  return base, tonumber(number), extension
end

function parts.is_part(path)
  return split_name(path) ~= nil
end

local function part_name(base, number, extension)
  return string.format("%s-%03d%s", base, number, extension)
end

-- The files to import for the chosen `path`: the path alone, or every part
-- of its split from the first to the last present in a row. `exists` tells
-- whether a file exists (io.exists).
function parts.series(path, exists)
  local base, _, extension = split_name(path)
  if not base then
    return { path }
  end
  local names = {}
  local number = 1
  while exists(part_name(base, number, extension)) do
    names[#names + 1] = part_name(base, number, extension)
    number = number + 1
  end
  local chosen_found = false
  for _, name in ipairs(names) do
    if name == path then
      chosen_found = true
    end
  end
  if not chosen_found then
    -- A series that does not start at 001, or a gap before the chosen part:
    -- take the chosen document alone, into the selected pattern.
    return { path }
  end
  return names
end

return parts
