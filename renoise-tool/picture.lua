-- The preview picture of the conversion in Lua: the converter's raster
-- (--preview NAME.bmp) drawn the same way, pixel for pixel, and written as
-- the same 24-bit BMP. The layout's figures are the converter's; see
-- docs/renoise-tool.md.
local conversion = require("conversion")
local decimal = require("decimal")
local font = require("font")

local picture = {}

local floor = math.floor

local WIDTH, HEIGHT = 1000, 400
local PLOT_LEFT, PLOT_TOP, PLOT_WIDTH, PLOT_HEIGHT = 56, 64, 920, 288
local BOTTOM, RIGHT = PLOT_TOP + PLOT_HEIGHT, PLOT_LEFT + PLOT_WIDTH
local TITLE_BASELINE, CAPTION_BASELINE = 24, 46
local LINES_BASELINE, SECONDS_BASELINE = BOTTOM + 18, BOTTOM + 33
local PATTERN_BASELINE, PATTERN_LABEL_GAP = PLOT_TOP - 4, 3
local VALUE_LABEL_GAP, VALUE_LABEL_DROP = 6, 4
local TIMES_PER_LINE = 256
-- Labels closer than this would run into each other; grid lines closer
-- than NARROWEST_GRID would make a grey wash.
local NARROWEST_LABELS, NARROWEST_GRID = 40, 4
local BINS_PER_COLUMN = 2
-- A mark's line: dashes of MARK_DASH pixels every MARK_PERIOD from the
-- plot's left edge; its label ends MARK_LABEL_INSET before the plot's
-- right edge, MARK_LABEL_ABOVE above the line or MARK_LABEL_BELOW below.
local MARK_DASH, MARK_PERIOD, MARK_LABEL_INSET, MARK_LABEL_ABOVE, MARK_LABEL_BELOW = 6, 10, 4, 4, 13
picture.WIDTH, picture.HEIGHT, picture.PLOT_LEFT, picture.PLOT_TOP = WIDTH, HEIGHT, PLOT_LEFT, PLOT_TOP
picture.PLOT_WIDTH, picture.PLOT_HEIGHT = PLOT_WIDTH, PLOT_HEIGHT

-- The colours, as indices into COLOURS; each pixel holds one.
local COLOURS = {
  "ffffff", "202020", "505050", "808080", "e8e8e8", "a8a8a8", "c8c8c8", "c6d4ea", "b3c4df", "d0104c", "3c5a8c",
  "1d7a46",
}
local GROUND, TITLE, TEXT, SECONDS, BEAT, LABELLED, VALUE_GRID, SOURCE, SOURCE_EDGE, CURVE, PATTERN, MARK =
  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12
-- Each colour's three bytes as a BMP holds them: blue, green, red.
local BGR = {}
for k, hex in ipairs(COLOURS) do
  local r, g, b = tonumber(hex:sub(1, 2), 16), tonumber(hex:sub(3, 4), 16), tonumber(hex:sub(5, 6), 16)
  BGR[k] = string.char(b, g, r)
end
picture.COLOURS = COLOURS

-- The pixel a coordinate rounds to (half away from zero, as lround).
local function pixel(coordinate)
  if coordinate < 0 then
    return -floor(-coordinate + 0.5)
  end
  return floor(coordinate + 0.5)
end

local function y_of_value(value)
  return PLOT_TOP + PLOT_HEIGHT * (1 - value)
end

-- A raster of WIDTH x HEIGHT colour indices, row after row from the top;
-- what falls outside it is left out.
local function raster()
  local pixels = {}
  for k = 1, WIDTH * HEIGHT do
    pixels[k] = GROUND
  end
  local self = { pixels = pixels }
  function self.plot(x, y, colour)
    if x >= 0 and x < WIDTH and y >= 0 and y < HEIGHT then
      pixels[y * WIDTH + x + 1] = colour
    end
  end
  function self.column(x, top, bottom, colour)
    if x < 0 or x >= WIDTH then
      return
    end
    for y = math.max(0, top), math.min(bottom, HEIGHT - 1) do
      pixels[y * WIDTH + x + 1] = colour
    end
  end
  function self.row(y, left, right, colour)
    if y < 0 or y >= HEIGHT then
      return
    end
    local base = y * WIDTH + 1
    for x = math.max(0, left), math.min(right, WIDTH - 1) do
      pixels[base + x] = colour
    end
  end
  function self.block(left, top, size, colour)
    for y = top, top + size - 1 do
      self.row(y, left, left + size - 1, colour)
    end
  end
  -- Bresenham's, `weight` pixels square at each step: a weight of 2 covers
  -- the pixels above and left of the one on the line.
  function self.line(x0, y0, x1, y1, colour, weight)
    local dx, dy = math.abs(x1 - x0), -math.abs(y1 - y0)
    local step_x, step_y = x0 < x1 and 1 or -1, y0 < y1 and 1 or -1
    local back = floor(weight / 2)
    local err = dx + dy
    while true do
      self.block(x0 - back, y0 - back, weight, colour)
      if x0 == x1 and y0 == y1 then
        return
      end
      local twice = 2 * err
      if twice >= dy then
        err = err + dy
        x0 = x0 + step_x
      end
      if twice <= dx then
        err = err + dx
        y0 = y0 + step_y
      end
    end
  end
  return self
end

-- One glyph a character: ASCII as it is, "?" for the lead byte of each
-- longer UTF-8 sequence and for control characters, nothing for the bytes
-- that continue a sequence.
local function glyph_codes(text)
  local codes = {}
  for k = 1, #text do
    local byte = text:byte(k)
    if byte < 0x80 or byte >= 0xc0 then
      if byte < 32 or byte > 126 then
        byte = 63
      end
      codes[#codes + 1] = byte
    end
  end
  return codes
end

function picture.text_width(text, scale)
  local count = #glyph_codes(text)
  return count == 0 and 0 or (count * (font.WIDTH + 1) - 1) * scale
end

local function draw_text(r, x, baseline, text, colour, anchor, scale)
  scale = scale or 1
  local width = picture.text_width(text, scale)
  local shift = anchor == "start" and 0 or (anchor == "middle" and floor(width / 2) or width)
  local left = pixel(x) - shift
  local top = pixel(baseline) - font.ASCENT * scale
  for _, code in ipairs(glyph_codes(text)) do
    local glyph = font.GLYPHS[code - font.FIRST + 1]
    for row = 0, font.HEIGHT - 1 do
      local bits = glyph[row + 1]
      for column = 0, font.WIDTH - 1 do
        if floor(bits / 2 ^ (font.WIDTH - 1 - column)) % 2 == 1 then
          r.block(left + column * scale, top + row * scale, scale, colour)
        end
      end
    end
    left = left + (font.WIDTH + 1) * scale
  end
end

-- At most two decimals, none that are zeros: "64", "3.91", "0.5".
local function short_text(number)
  return decimal.format(floor(number * 100 + 0.5) / 100, 2)
end

local shortest = decimal.shortest

-- The settings that shape the envelope, in a few words, as the converter's
-- caption has them for the same arguments (options.arguments).
function picture.caption(args)
  local s = conversion.settings(args)
  local input, follow, length, shape = {}, {}, {}, {}
  input[1] = s.channel and string.format("decoded, channel %d", s.channel) or "decoded"
  if (s.start and s.start > 0) or s.finish then
    local part = "from " .. shortest(s.start or 0) .. " s"
    if s.finish then
      part = part .. " to " .. shortest(s.finish) .. " s"
    end
    follow[#follow + 1] = part
  end
  if s.follow then
    follow[#follow + 1] = "follow " .. s.follow .. ", window " .. shortest(s.window_ms) .. " ms"
    for _, name in ipairs({ "attack", "release", "hold" }) do
      local ms = s[name .. "_ms"]
      if ms > 0 then
        follow[#follow + 1] = name .. " " .. shortest(ms) .. " ms"
      end
    end
    if s.db then
      follow[#follow + 1] = "dB from " .. shortest(s.db)
    end
    if s.link then
      follow[#follow + 1] = "link " .. s.link
    end
  end
  if s.gate_open then
    follow[#follow + 1] = "gate " .. shortest(s.gate_open) .. ":" .. shortest(s.gate_close)
    if s.gate_floor then
      follow[#follow + 1] = "floor " .. shortest(s.gate_floor)
    end
  end
  if s.points then
    length[#length + 1] = string.format("%d points", s.points)
  end
  if s.lines then
    length[#length + 1] = string.format("%d lines", s.lines)
  end
  if s.tempo then
    length[#length + 1] = string.format("%s BPM, %d LPB", shortest(s.tempo), s.lpb)
  end
  if s.per_line ~= TIMES_PER_LINE then
    length[#length + 1] = string.format(s.per_line == 1 and "%d point a line" or "%d points a line", s.per_line)
  end
  local kept = conversion.line_value(s)
  if kept ~= "fit" then
    length[#length + 1] = kept .. " per point"
  end
  if s.normalize then
    shape[#shape + 1] = "normalized"
  end
  if s.invert then
    shape[#shape + 1] = "inverted"
  end
  if s.range_low then
    shape[#shape + 1] = "range " .. shortest(s.range_low) .. ":" .. shortest(s.range_high)
  end
  if s.reduce then
    shape[#shape + 1] = "reduced within " .. shortest(s.reduce)
  end
  shape[#shape + 1] = "play mode " .. (s.play_mode or (s.reduce and "Linear" or "Curve"))
  local parts = {}
  for _, group in ipairs({ input, follow, length, shape }) do
    for _, part in ipairs(group) do
      parts[#parts + 1] = part
    end
  end
  return table.concat(parts, ", ")
end

-- The levels marked across the plot for the same arguments: where a gate
-- opens and closes (one line where they are the same), each labelled with
-- its level as the option gives it. { { value, label, below }, ... }
function picture.marks(args)
  local s = conversion.settings(args)
  if not s.gate_open then
    return {}
  end
  local open, close = s.gate_open, s.gate_close
  if open == close then
    return { { open, "OPEN/CLOSE " .. shortest(open), false } }
  end
  return { { open, "OPEN " .. shortest(open), false }, { close, "CLOSE " .. shortest(close), true } }
end

-- Watches the values conversion.convert shows it (before the fit, or the
-- level a gate judges), and keeps the lowest and highest within each pixel
-- column, as the converter does: value i of n stands at point position
-- i x points / n.
function picture.source()
  local self = { columns = {} }
  local columns = self.columns
  local count, step, position = 0, 0, 0
  local low, high = {}, {}
  local current, column_start, column_end = 0, 0, -1
  local function locate(at)
    local column = floor(at / count * PLOT_WIDTH)
    column = column < 0 and 0 or (column > PLOT_WIDTH - 1 and PLOT_WIDTH - 1 or column)
    column_start = count * column / PLOT_WIDTH
    column_end = column + 1 == PLOT_WIDTH and count or count * (column + 1) / PLOT_WIDTH
    current = column + 1
  end
  -- Before any value: `values` values stand over `points` points and last
  -- `seconds` from the sound's second `start`.
  function self.spread(points, seconds, values, start)
    count, self.points, self.seconds, self.start = points, points, seconds, start or 0
    step = points / math.max(1, values)
  end
  function self.values(block, n)
    if count <= 0 then
      return
    end
    for k = 1, n do
      local at = position * step
      position = position + 1
      if at >= column_end or at < column_start then
        locate(at)
      end
      local v = block[k]
      local lo = low[current]
      if lo == nil then
        low[current], high[current] = v, v
      elseif v < lo then
        low[current] = v
      elseif v > high[current] then
        high[current] = v
      end
    end
  end
  -- The columns where any value fell, from 1: { low, high } as floats, as
  -- the converter keeps them.
  function self.finish()
    for column = 1, PLOT_WIDTH do
      if low[column] then
        columns[column] = { conversion.to_float(low[column]), conversion.to_float(high[column]) }
      end
    end
    return columns
  end
  return self
end

-- libstdc++'s std::lerp, which the converter's outline uses between columns.
local function lerp(a, b, t)
  if (a <= 0 and b >= 0) or (a >= 0 and b <= 0) then
    return t * b + (1 - t) * a
  end
  if t == 1 then
    return b
  end
  local x = a + t * (b - a)
  if (t > 1) == (b > a) then
    return b < x and x or b
  end
  return x < b and x or b
end

local function clamp01(v)
  return v < 0 and 0 or (v > 1 and 1 or v)
end

local function draw_source_column(r, column, low, high)
  local x = PLOT_LEFT + column
  local top, bottom = pixel(y_of_value(clamp01(high))), pixel(y_of_value(clamp01(low)))
  r.column(x, top, bottom, SOURCE)
  r.plot(x, top, SOURCE_EDGE)
  r.plot(x, bottom, SOURCE_EDGE)
end

-- Columns where nothing fell take the straight way between their
-- neighbours.
local function draw_source(r, columns)
  local seen = {}
  for column = 1, PLOT_WIDTH do
    if columns[column] then
      seen[#seen + 1] = column - 1
    end
  end
  for i, column in ipairs(seen) do
    local range = columns[column + 1]
    draw_source_column(r, column, range[1], range[2])
    local next_column = seen[i + 1]
    if next_column then
      local next_range = columns[next_column + 1]
      for between = column + 1, next_column - 1 do
        local t = (between - column) / (next_column - column)
        draw_source_column(r, between, lerp(range[1], next_range[1], t), lerp(range[2], next_range[2], t))
      end
    end
  end
end

-- The corners of the curve: within each half column the first, lowest,
-- highest and last point, joined as the tracker joins them.
local function curve_vertices(document, pause)
  local times, values = document.times, document.values
  local span = math.max(1, document.length + 1)
  local bin_times = math.max(1, floor((span + BINS_PER_COLUMN * PLOT_WIDTH - 1) / (BINS_PER_COLUMN * PLOT_WIDTH)))
  local bins = floor((span + bin_times - 1) / bin_times)
  local kept = {}
  for k = 1, #times do
    local time, value = times[k], clamp01(values[k])
    local index = floor(time / bin_times)
    index = index < 0 and 0 or (index > bins - 1 and bins - 1 or index)
    local bin = kept[index]
    if not bin then
      kept[index] = { time, value, time, value, time, value, time, value }
    else
      if value < bin[4] then
        bin[3], bin[4] = time, value
      end
      if value > bin[6] then
        bin[5], bin[6] = time, value
      end
      bin[7], bin[8] = time, value
    end
    if k % 65536 == 0 then
      pause()
    end
  end
  local vertices = {}
  local function to(x, value)
    vertices[#vertices + 1] = x
    vertices[#vertices + 1] = y_of_value(value)
  end
  local points = document.play_mode == "Points"
  local previous_time, previous_value
  local four = {}
  for index = 0, bins - 1 do
    local bin = kept[index]
    if bin then
      for k = 1, 4 do
        four[k] = { bin[2 * k - 1], bin[2 * k] }
      end
      table.sort(four, function(a, b) return a[1] < b[1] end)
      for _, point in ipairs(four) do
        if point[1] ~= previous_time then
          local x = PLOT_LEFT + PLOT_WIDTH * point[1] / span
          -- The tracker holds each value up to the next point in this mode.
          if points and previous_time then
            to(x, previous_value)
          end
          to(x, point[2])
          previous_time, previous_value = point[1], point[2]
        end
      end
    end
  end
  if previous_time then
    to(RIGHT, previous_value)
  end
  return vertices
end

local function draw_marks(r, marks)
  for _, mark in ipairs(marks) do
    local value, label, below = clamp01(mark[1]), mark[2], mark[3]
    local exact = y_of_value(value)
    local y = pixel(exact)
    for left = PLOT_LEFT, RIGHT - 1, MARK_PERIOD do
      r.row(y, left, math.min(left + MARK_DASH, RIGHT) - 1, MARK)
    end
    local baseline = below and math.min(exact + MARK_LABEL_BELOW, BOTTOM - 3)
      or math.max(exact - MARK_LABEL_ABOVE, PLOT_TOP + 12)
    draw_text(r, RIGHT - MARK_LABEL_INSET, baseline, label, MARK, "end")
  end
end

-- Calls `draw(line)` with each of the song's lines from `first` to `last`
-- that is a multiple of `every`.
local function each_line(first, last, every, draw)
  local line = math.ceil(first / every) * every
  while line <= last do
    draw(line)
    line = line + every
  end
end

-- The picture of `document` (conversion.convert's) as a BMP file's bytes.
-- `view`: { title, caption, lpb = lines a beat, source = picture.source()'s
-- watcher or nil, patterns = { { line, number }, ... } where each pattern
-- begins, in the song's lines from the document's start, marks =
-- picture.marks' or nil }. `pause()` is
-- called between the parts of the work, and may yield.
function picture.bmp(document, view, pause)
  pause = pause or function() end
  local r = raster()
  pause()
  draw_text(r, PLOT_LEFT, TITLE_BASELINE, view.title, TITLE, "start", 2)
  draw_text(r, PLOT_LEFT, CAPTION_BASELINE, view.caption, TEXT, "start")

  local lines = math.max(1, document.length + 1) / TIMES_PER_LINE
  local line_width = PLOT_WIDTH / lines
  local first_line, last_line = 0, lines
  local function x_of(line)
    return PLOT_LEFT + (line - first_line) * line_width
  end
  local lpb = view.lpb or 4
  if lpb > 0 and line_width * lpb >= NARROWEST_GRID then
    each_line(first_line, last_line, lpb, function(line)
      r.column(pixel(x_of(line)), PLOT_TOP, BOTTOM, BEAT)
    end)
  end
  local labelled = 16
  while line_width * labelled < NARROWEST_LABELS do
    labelled = labelled * 2
  end
  each_line(first_line, last_line, labelled, function(line)
    r.column(pixel(x_of(line)), PLOT_TOP, BOTTOM, LABELLED)
  end)
  for _, value in ipairs({ 0, 0.25, 0.5, 0.75, 1 }) do
    r.row(pixel(y_of_value(value)), PLOT_LEFT, RIGHT, VALUE_GRID)
  end
  for _, label in ipairs({ { 0, "0" }, { 0.5, "0.5" }, { 1, "1" } }) do
    draw_text(r, PLOT_LEFT - VALUE_LABEL_GAP, y_of_value(label[1]) + VALUE_LABEL_DROP, label[2], TEXT, "end")
  end

  -- Both ends however the lines fall; a labelled line too close to an end
  -- gives way to the end.
  local labels = { first_line }
  each_line(first_line, last_line, labelled, function(line)
    if x_of(line) - PLOT_LEFT >= NARROWEST_LABELS and RIGHT - x_of(line) >= NARROWEST_LABELS then
      labels[#labels + 1] = line
    end
  end)
  labels[#labels + 1] = last_line
  local source = view.source
  local seconds_per_line, first_second
  if source and source.points and source.points > 0 then
    first_second = source.start
    local spacing = document.spacing or 1
    seconds_per_line = source.seconds / source.points * TIMES_PER_LINE / spacing
  end
  for _, line in ipairs(labels) do
    local x = x_of(line)
    draw_text(r, x, LINES_BASELINE, short_text(line), TEXT, "middle")
    if seconds_per_line then
      local second = first_second + (line - first_line) * seconds_per_line
      draw_text(r, x, SECONDS_BASELINE, short_text(second) .. " s", SECONDS, "middle")
    end
  end
  pause()
  if source then
    draw_source(r, source.finish())
  end
  pause()

  local free_from = PLOT_LEFT
  for _, pattern in ipairs(view.patterns or {}) do
    local line = pattern[1]
    if line >= first_line and line < last_line then
      local x = x_of(line)
      r.column(pixel(x), PATTERN_BASELINE - PATTERN_LABEL_GAP * 3, BOTTOM, PATTERN)
      local text = string.format("pattern %d", pattern[2])
      local left = x + PATTERN_LABEL_GAP
      local right = left + picture.text_width(text, 1)
      if left >= free_from and right <= RIGHT then
        draw_text(r, left, PATTERN_BASELINE, text, PATTERN, "start")
        free_from = right + 2 * PATTERN_LABEL_GAP
      end
    end
  end
  draw_marks(r, view.marks or {})

  local curve = curve_vertices(document, pause)
  for k = 1, #curve - 3, 2 do
    r.line(pixel(curve[k]), pixel(curve[k + 1]), pixel(curve[k + 2]), pixel(curve[k + 3]), CURVE, 2)
    if k % 512 == 1 then
      pause()
    end
  end
  pause()
  return picture.bmp_file(r.pixels, pause)
end

local function little(value, bytes)
  local out = {}
  for k = 1, bytes do
    out[k] = string.char(value % 256)
    value = floor(value / 256)
  end
  return table.concat(out)
end

-- The BMP file of `pixels` (WIDTH x HEIGHT colour indices from the top
-- row): the file header, BITMAPINFOHEADER, and the rows from the bottom up,
-- three bytes a pixel, each row padded to four bytes.
function picture.bmp_file(pixels, pause)
  local row_bytes = floor((WIDTH * 3 + 3) / 4) * 4
  local padding = string.rep("\0", row_bytes - WIDTH * 3)
  local pixel_bytes = row_bytes * HEIGHT
  local parts = {
    "BM", little(54 + pixel_bytes, 4), little(0, 4), little(54, 4),
    little(40, 4), little(WIDTH, 4), little(HEIGHT, 4), little(1, 2), little(24, 2), little(0, 4),
    little(pixel_bytes, 4), little(2835, 4), little(2835, 4), little(0, 4), little(0, 4),
  }
  local row = {}
  for y = HEIGHT - 1, 0, -1 do
    local base = y * WIDTH
    for x = 1, WIDTH do
      row[x] = BGR[pixels[base + x]]
    end
    parts[#parts + 1] = table.concat(row) .. padding
    if pause and y % 50 == 0 then
      pause()
    end
  end
  return table.concat(parts)
end

-- The patterns as writer.pattern_marks gives them ("NUMBER:LINES,..."), as
-- the lines where each begins: { { line, number }, ... }.
function picture.patterns(marks)
  local patterns, line = {}, 0
  for number, lines in tostring(marks or ""):gmatch("(%d+):(%d+)") do
    patterns[#patterns + 1] = { line, tonumber(number) }
    line = line + tonumber(lines)
  end
  return patterns
end

return picture
