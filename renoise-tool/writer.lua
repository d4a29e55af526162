-- Writes envelopes into the selected parameter's automation, pattern after
-- pattern of the sequence from the selected one. Everything is checked
-- before the first change; should the song refuse a change all the same,
-- the lanes written so far are put back as they were.
local decimal = require("decimal")
local failure = require("failure")
local playmode = require("playmode")

local writer = {}

-- Automation times are lines from 1 in steps of 1/256.
local UNITS = 256

local function lane_time(units)
  return 1 + units / UNITS
end

-- The parameter selected in the automation editor. selected_parameter is in
-- every API reference from 1.0 on, the later ones calling it an alias of
-- selected_automation_parameter; when that name came, they do not tell, so
-- the tool keeps to the one API 5 surely has.
function writer.parameter(song)
  local parameter = song.selected_parameter
  if parameter == nil then
    failure.raise("", "no parameter is selected in the automation editor: select the one to automate")
  end
  return parameter
end

-- A document's points are { time, value } tables (envelope.parse), or two
-- arrays, `times` and `values`, as the conversion in Lua gives them: a
-- table a point would take a song's million points to a gigabyte.
local function point_count(document)
  return document.times and #document.times or #document.points
end

local function time_of(document, k)
  return document.times and document.times[k] or document.points[k].time
end

local function value_of(document, k)
  return document.values and document.values[k] or document.points[k].value
end

-- The lane's points outside [from, to) with the part's points (its
-- document's `first` to `last`, times in units from `offset`) laid in
-- between, in time order. The whole list goes in with one assignment:
-- point lists can be read and set in every API version, while when
-- clear_range came the references do not tell.
local function merged(old, part)
  local from, to = part.from, part.to
  local list = {}
  for _, point in ipairs(old) do
    if point.time < lane_time(from) or point.time >= lane_time(to) then
      list[#list + 1] = point
    end
  end
  local sorted = #list == 0
  local document, offset = part.document, part.offset
  for k = part.first, part.last do
    list[#list + 1] = { time = lane_time(time_of(document, k) - offset), value = value_of(document, k) }
  end
  -- The part's own points come in time order: only the lane's points kept
  -- around them need sorting in, which a pattern of 131,072 points would
  -- otherwise wait for.
  if not sorted then
    table.sort(list, function(a, b) return a.time < b.time end)
  end
  return list
end

-- The patterns of the sequence from the selected position, as many as
-- `count`, each { position, pattern_index, lines }.
local function patterns_from_here(song, count)
  local sequence = song.sequencer.pattern_sequence
  local first = song.selected_sequence_index
  local result = {}
  for position = first, math.min(#sequence, first + count - 1) do
    local index = sequence[position]
    result[#result + 1] = {
      position = position,
      pattern_index = index,
      lines = song.patterns[index].number_of_lines,
    }
  end
  return result
end

-- The patterns an envelope written from the selected position plays over,
-- for the preview's marks: "NUMBER:LINES,..." with the numbers the song
-- shows. At most 4,000 characters: on Windows the converter's whole command
-- line goes through cmd.exe, which takes 8,191.
function writer.pattern_marks(song)
  local marks = {}
  local length = 0
  for _, slot in ipairs(patterns_from_here(song, #song.sequencer.pattern_sequence)) do
    local mark = string.format("%d:%d", slot.pattern_index - 1, slot.lines)
    if length + #mark + 1 > 4000 then
      break
    end
    marks[#marks + 1] = mark
    length = length + #mark + 1
  end
  return table.concat(marks, ",")
end

-- One document across as many patterns as its span needs, each pattern
-- taking the part of it that falls within its own lines.
local function spread(song, document)
  local span = document.length + 1
  local sequence = song.sequencer.pattern_sequence
  local slots = patterns_from_here(song, #sequence)
  local plan = {}
  local offset = 0
  local next_point = 1
  local count = point_count(document)
  for _, slot in ipairs(slots) do
    if offset >= span then
      break
    end
    local finish = math.min(offset + slot.lines * UNITS, span)
    local first = next_point
    while next_point <= count and time_of(document, next_point) < finish do
      next_point = next_point + 1
    end
    plan[#plan + 1] = {
      slot = slot,
      from = 0,
      to = finish - offset,
      document = document,
      first = first,
      last = next_point - 1,
      offset = offset,
      play_mode = document.play_mode,
    }
    offset = finish
  end
  if offset < span then
    local lines_here = 0
    for _, slot in ipairs(slots) do
      lines_here = lines_here + slot.lines
    end
    failure.raise("", string.format(
      "the envelope spans %s lines, and the patterns of the sequence from the selected one hold %d:"
        .. " add patterns to the sequence, or make the envelope shorter",
      tostring(span / UNITS), lines_here))
  end
  return plan
end

-- One document a pattern: the parts of a split, in order.
local function one_a_pattern(song, documents, names)
  local slots = patterns_from_here(song, #documents)
  if #slots < #documents then
    failure.raise("", string.format(
      "there are %d documents, and the sequence holds %d patterns from the selected one",
      #documents, #slots))
  end
  local plan = {}
  for k, document in ipairs(documents) do
    local slot = slots[k]
    local span = document.length + 1
    if span > slot.lines * UNITS then
      failure.raise(names[k], string.format(
        "it spans %s lines, and pattern %d (sequence position %d) has %d",
        tostring(span / UNITS), slot.pattern_index - 1, slot.position - 1, slot.lines))
    end
    plan[k] = { slot = slot, from = 0, to = span, document = document, first = 1, last = point_count(document),
      offset = 0, play_mode = document.play_mode }
  end
  return plan
end

local function check_plan(song, plan, track_index)
  local seen = {}
  for _, part in ipairs(plan) do
    local slot = part.slot
    if seen[slot.pattern_index] then
      failure.raise("", string.format(
        "pattern %d stands at sequence positions %d and %d, and its automation can hold only one of"
          .. " the parts: make the later one a pattern of its own",
        slot.pattern_index - 1, seen[slot.pattern_index] - 1, slot.position - 1))
    end
    seen[slot.pattern_index] = slot.position
    local pattern_track = song.patterns[slot.pattern_index].tracks[track_index]
    if pattern_track.is_alias then
      failure.raise("", string.format(
        "the track of pattern %d is an alias of another pattern: its automation is not its own",
        slot.pattern_index - 1))
    end
  end
end

local function grouped(count)
  local text = string.format("%d", count)
  repeat
    local before = text
    text = text:gsub("^(%d+)(%d%d%d)", "%1,%2")
  until text == before
  return text
end

-- What writing a document across the patterns from the selected one
-- would do, in one line: "patterns 3 to 5 (sequence 2 to 4), 160 lines,
-- 40,960 points, Curve", numbered as Renoise shows them (from 0).
-- `summary` is { length, count, play_mode } (envelope.summary).
function writer.describe(song, summary)
  local span = summary.length + 1
  local slots = patterns_from_here(song, #song.sequencer.pattern_sequence)
  local used, covered = {}, 0
  for _, slot in ipairs(slots) do
    if covered >= span then
      break
    end
    used[#used + 1] = slot
    covered = covered + slot.lines * UNITS
  end
  local lines = span / UNITS
  if covered < span then
    failure.raise("", string.format("the envelope spans %s lines, and the patterns of the sequence from the"
      .. " selected one hold %d", decimal.format(lines, 2), covered / UNITS))
  end
  local first, last = used[1], used[#used]
  local where
  if #used == 1 then
    where = string.format("pattern %d (sequence %d)", first.pattern_index - 1, first.position - 1)
  else
    where = string.format("patterns %d to %d (sequence %d to %d)", first.pattern_index - 1,
      last.pattern_index - 1, first.position - 1, last.position - 1)
  end
  return string.format("%s, %s line%s, %s point%s, %s", where, decimal.format(lines, 2), lines == 1 and "" or "s",
    grouped(summary.count), summary.count == 1 and "" or "s", summary.play_mode)
end

-- Writes `documents` (parsed with envelope.parse) for the selected
-- parameter: with `one_each`, one document a pattern (`names` name them);
-- otherwise the one document across patterns. `constants` is
-- renoise.PatternTrackAutomation. Returns the points and patterns written.
function writer.write(song, documents, options)
  local parameter = writer.parameter(song)
  if not parameter.is_automatable then
    failure.raise("", string.format("the parameter %q cannot be automated", tostring(parameter.name)))
  end
  local plan
  if options.one_each then
    plan = one_a_pattern(song, documents, options.names)
  else
    plan = spread(song, documents[1])
  end
  local track_index = song.selected_track_index
  check_plan(song, plan, track_index)
  for _, part in ipairs(plan) do
    part.mode = playmode.constant(part.play_mode, options.constants)
  end

  song:describe_undo(options.undo_name or "Morvelin envelope")
  local touched = {}
  local ok, err = pcall(function()
    for _, part in ipairs(plan) do
      local pattern_track = song.patterns[part.slot.pattern_index].tracks[track_index]
      local lane = pattern_track:find_automation(parameter)
      local before = { pattern_track = pattern_track, points = {} }
      if lane then
        before.points = lane.points
        before.mode = lane.playmode
      else
        lane = pattern_track:create_automation(parameter)
        before.created = true
      end
      touched[#touched + 1] = before
      lane.playmode = part.mode
      lane.points = merged(before.points, part)
    end
  end)
  if not ok then
    for k = #touched, 1, -1 do
      local before = touched[k]
      if before.created then
        before.pattern_track:delete_automation(parameter)
      else
        local lane = before.pattern_track:find_automation(parameter)
        lane.points = before.points
        lane.playmode = before.mode
      end
    end
    failure.raise("", "Renoise refused the automation, and it was put back as it was: " .. tostring(err))
  end
  local count = 0
  for _, part in ipairs(plan) do
    count = count + part.last - part.first + 1
  end
  return count, #plan
end

return writer
