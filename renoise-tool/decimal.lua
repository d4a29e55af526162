-- Numbers to and from the texts of the command line and the documents,
-- without the C library: its strtod and printf follow the locale's decimal
-- separator, and Renoise may run under one with a comma.
local decimal = {}

-- The text of x rounded to `places` decimals, always with ".", without
-- trailing zeros: 0.25, 120, 0.3.
function decimal.format(x, places)
  local scale = 10 ^ places
  local scaled = math.floor(x * scale + 0.5)
  local whole = math.floor(scaled / scale)
  local fraction = scaled - whole * scale
  if fraction == 0 then
    return string.format("%d", whole)
  end
  local digits = string.format("%0" .. places .. "d", fraction):gsub("0+$", "")
  return string.format("%d", whole) .. "." .. digits
end

-- The number a text of digits with an optional "." and fraction stands for,
-- or nil when the text is anything else (no sign, no exponent, no spaces).
function decimal.parse(text)
  local whole, fraction = text:match("^(%d+)%.(%d+)$")
  if not whole then
    whole = text:match("^(%d+)$")
    fraction = ""
  end
  if not whole or #whole > 15 or #fraction > 22 then
    return nil
  end
  local value = tonumber(whole)
  if #fraction > 0 then
    -- An integer of up to 15 digits over an exact power of ten (up to 10^22):
    -- one division, rounded once, as strtod rounds.
    value = value + tonumber(fraction) / 10 ^ #fraction
  end
  return value
end

-- The shortest plain decimal that reads back as `value`, as the converter
-- writes a setting: "0.2", "120", "-48", "0.7500226757369615". Each count
-- of significant digits is tried in turn, rounded by string.format and
-- read back by tonumber as digits and an exponent only: neither then
-- meets the locale's separator, which the digits are taken from around.
function decimal.shortest(value)
  local sign = value < 0 and "-" or ""
  local size = math.abs(value)
  local digits, exponent
  for count = 1, 17 do
    local lead, rest, power = string.format("%." .. (count - 1) .. "e", size):match("^(%d)%D*(%d*)e([-+]%d+)$")
    digits, exponent = lead .. rest, tonumber(power) - (count - 1)
    if tonumber(digits .. "e" .. exponent) == size then
      break
    end
  end
  local text
  if exponent >= 0 then
    text = digits .. string.rep("0", exponent)
  else
    local point = #digits + exponent
    if point > 0 then
      text = digits:sub(1, point) .. "." .. digits:sub(point + 1)
    else
      text = "0." .. string.rep("0", -point) .. digits
    end
    text = text:gsub("0+$", ""):gsub("%.$", "")
  end
  return sign .. text
end

return decimal
