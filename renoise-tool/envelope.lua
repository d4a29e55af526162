-- Reads the envelope documents the converter and the window write (Renoise
-- 2.7.2's envelope XML). They have a fixed layout, one element a line, so a
-- line reader takes them; anything else is refused with the line it fails at.
local decimal = require("decimal")
local failure = require("failure")

local envelope = {}

local PLAY_MODES = { Points = true, Linear = true, Curve = true }
local POLARITIES = { Bipolar = true, Unipolar = true }
-- The converter's largest point index.
local MAX_TIME = 2147483647

local function split_lines(text)
  local lines = {}
  for line in (text .. "\n"):gmatch("([^\n]*)\n") do
    lines[#lines + 1] = line:gsub("\r$", "")
  end
  if lines[#lines] == "" then
    lines[#lines] = nil
  end
  return lines
end

-- Parses the text of one document; `name` names it in errors. Returns
-- { play_mode = "Curve"|"Linear"|"Points", length = N,
--   points = { { time = t, value = v }, ... } } with times in 1/256 lines
-- from 0, increasing, none beyond `length`.
function envelope.parse(text, name)
  local lines = split_lines(text)
  local at = 0
  local function fail(reason)
    failure.raise(name, string.format("line %d: %s", at, reason))
  end
  local function next_line()
    at = at + 1
    local line = lines[at]
    if line == nil then
      fail("the document ends too early: is it an envelope document?")
    end
    return line:match("^%s*(.-)%s*$")
  end
  local function element(tag)
    local line = next_line()
    local value = line:match("^<" .. tag .. ">([^<]*)</" .. tag .. ">$")
    if not value then
      fail(string.format("expected <%s>...</%s>, found %q", tag, tag, line))
    end
    return value
  end
  local function exact(expected)
    local line = next_line()
    if line ~= expected then
      fail(string.format("expected %q, found %q", expected, line))
    end
  end

  if text:find("\0", 1, true) then
    failure.raise(name, "not an envelope document: it holds binary data")
  end
  local declaration = next_line()
  if not declaration:match('^<%?xml version="1%.0" encoding="UTF%-8"%?>$') then
    fail("not an envelope document: it does not begin with the XML declaration")
  end
  exact('<Envelope doc_version="0">')
  local play_mode = element("PlayMode")
  if not PLAY_MODES[play_mode] then
    fail(string.format("unknown play mode %q (Points, Linear or Curve)", play_mode))
  end
  local length_text = element("Length")
  local length = length_text:match("^%d+$") and #length_text <= 10 and tonumber(length_text)
  if not length or length > MAX_TIME then
    fail(string.format("the length %q is not a whole number from 0 to %d", length_text, MAX_TIME))
  end
  local quantum = element("ValueQuantum")
  if not decimal.parse(quantum) then
    fail(string.format("the value quantum %q is not a number", quantum))
  end
  local polarity = element("Polarity")
  if not POLARITIES[polarity] then
    fail(string.format("unknown polarity %q (Bipolar or Unipolar)", polarity))
  end
  exact("<Points>")
  local points = {}
  while true do
    local line = next_line()
    if line == "</Points>" then
      break
    end
    local time_text, value_text = line:match("^<Point>(%d+),([^<]*)</Point>$")
    if not time_text then
      fail(string.format("expected <Point>time,value</Point> or </Points>, found %q", line))
    end
    local time = #time_text <= 10 and tonumber(time_text)
    if not time or time > length then
      fail(string.format("the time %s lies beyond the length %d", time_text, length))
    end
    if #points > 0 and time <= points[#points].time then
      fail(string.format("the time %d does not follow the time %d before it", time, points[#points].time))
    end
    local value = decimal.parse(value_text)
    if not value or value > 1 then
      fail(string.format("the value %q is not a number from 0 to 1", value_text))
    end
    points[#points + 1] = { time = time, value = value }
  end
  exact("</Envelope>")
  if lines[at + 1] ~= nil then
    at = at + 1
    fail("something follows the end of the envelope")
  end
  if #points == 0 then
    failure.raise(name, "the envelope has no points")
  end
  return { play_mode = play_mode, length = length, points = points }
end

-- What a preview tells of the document in the file `path` without parsing
-- every point: { play_mode, length, count }. The document is parsed in full
-- only when it is written.
function envelope.summary(path)
  local file, err = io.open(path, "rb")
  if not file then
    failure.raise(path, "cannot be read: " .. tostring(err))
  end
  local text = file:read("*a") or ""
  file:close()
  local play_mode = text:match("<PlayMode>(%a+)</PlayMode>")
  local length = text:match("<Length>(%d+)</Length>")
  if not play_mode or not length then
    failure.raise(path, "not an envelope document: it has no play mode or length")
  end
  local _, count = text:gsub("<Point>", "")
  return { play_mode = play_mode, length = tonumber(length), count = count }
end

-- Reads and parses the document in the file `path`.
function envelope.read(path)
  local file, err = io.open(path, "rb")
  if not file then
    failure.raise(path, "cannot be read: " .. tostring(err))
  end
  local text = file:read("*a")
  file:close()
  return envelope.parse(text or "", path)
end

return envelope
