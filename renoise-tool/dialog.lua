-- The options dialog (ViewBuilder). It starts from the tool's preferences
-- and stores the choices there when the user converts. The common choices
-- come first; the rest wait behind "More choices".
local options = require("options")

local dialog = {}

dialog.TITLE = "Morvelin: Sample to automation"
dialog.CONVERT = "Convert"
dialog.CANCEL = "Cancel"

local FOLLOW_ITEMS = {
  "Every sample frame, one point each",
  "The waveform",
  "The peak level",
  "The RMS level",
}

local BAND_ITEMS = {
  "The whole sound",
  "Kick: 30 to 150 Hz",
  "Bass: 40 to 250 Hz",
  "Snare: 150 to 4000 Hz",
  "Hats: 6000 Hz and up",
  "Custom: the band below",
}

local PLAY_MODE_ITEMS = {
  "Curve (Linear when reduced)",
  "Curve",
  "Linear",
  "Points",
}

-- The valueboxes: preference, label, lowest and highest value.
local COMMON_BOXES = {
  { "range_low_percent", "Range low (%)", 0, 100 },
  { "range_high_percent", "Range high (%)", 0, 100 },
}
local MORE_BOXES = {
  { "window_ms", "Window of peak or RMS (ms)", 1, 10000 },
  { "attack_ms", "Attack (ms)", 0, 10000 },
  { "release_ms", "Release (ms)", 0, 10000 },
  { "hold_ms", "Hold (ms)", 0, 10000 },
  { "db_floor", "dB floor (-120 to -1, 0 off)", -120, 0 },
  { "gate_open_percent", "Gate opens above (%)", 0, 100 },
  { "gate_close_percent", "Gate closes below (%)", 0, 100 },
  { "gate_floor_percent", "Gate floor (%, -1: 1 and 0)", -1, 100 },
  { "band_low_hz", "Custom band from (Hz)", 0, options.MAX_HZ },
  { "band_high_hz", "Custom band to (Hz, 0 highest)", 0, options.MAX_HZ },
  { "reduce_permille", "Reduce within (1/1000, 0 off)", 0, 999 },
}
local CHECKS = { "invert", "normalize", "gate", "more" }

local function index_of(list, value)
  for k, item in ipairs(list) do
    if item == value then
      return k
    end
  end
  return 1
end

local function per_line_items()
  local items = {}
  for k, n in ipairs(options.PER_LINE) do
    items[k] = tostring(n)
  end
  return items
end

local function channel_items(channels)
  local items = { "Mix of all channels" }
  for k = 1, channels do
    items[k + 1] = string.format("Channel %d", k)
  end
  return items
end

local function labelled(vb, label, view)
  return vb:row { vb:text { text = label, width = 180 }, view }
end

-- A text view shows one line (the reference types its text as a single
-- line): a column of them shows several.
local function paragraph(vb, text)
  local column = {}
  for line in (text .. "\n"):gmatch("([^\n]*)\n") do
    column[#column + 1] = vb:text { text = line }
  end
  return vb:column(column)
end

-- What part of the sample is converted, in the dialog's words.
function dialog.part_text(facts)
  if facts.first then
    return string.format("Converts the selection, frames %d to %d", facts.first, facts.last)
  end
  return "Converts the whole sample"
end

-- The note on a parameter whose automation keeps to a coarser grid.
function dialog.grid_text(facts)
  local limit = options.per_line_limit(facts.quantum)
  if limit >= 256 then
    return nil
  end
  return string.format("This parameter's automation keeps to a grid of %d point%s a line:"
    .. " at most %d point%s a line are written, each on the grid.",
    limit, limit == 1 and "" or "s", limit, limit == 1 and "" or "s")
end

-- The choices the views show now, in the preferences' terms.
function dialog.choices(views)
  local choices = {
    follow = options.FOLLOW[views.follow.value],
    length = options.LENGTH[views.length.value],
    per_line = options.PER_LINE[views.per_line.value],
    band = options.BAND[views.band.value],
    play_mode = options.PLAY_MODE[views.play_mode.value],
    channel = views.channel.value - 1,
    length_lines = views.length_lines.value,
  }
  for _, boxes in ipairs({ COMMON_BOXES, MORE_BOXES }) do
    for _, box in ipairs(boxes) do
      choices[box[1]] = views[box[1]].value
    end
  end
  for _, id in ipairs(CHECKS) do
    choices[id] = views[id].value
  end
  return choices
end

-- Shows the dialog and returns it (a renoise.Dialog) without waiting:
-- `answer(choices)` is called when Convert is pressed, the dialog closed and
-- the choices kept in `prefs`, and `answer(nil)` when Cancel is. Closing it
-- by its window calls nothing: whoever opened it watches `visible`. It is
-- not a prompt: the references say a modal dialog holds back the tool's
-- timers, which the idle calls drive, and those redraw the preview. `prefs`
-- is the preferences document; `facts` { lines, bpm, lpb, channels, first,
-- last, quantum } the song's and the sample's for the labels. `preview`,
-- when given, is { bitmap = the picture's path in the bundle, text = its
-- figures, changed = function(views) called on every change of a choice }.
function dialog.open(app, view_builder, prefs, facts, preview, answer)
  local vb = view_builder()
  local function changed()
    if preview and preview.changed then
      preview.changed(vb.views)
    end
  end
  local function box(row)
    local value = math.max(row[3], math.min(row[4], prefs[row[1]].value))
    return labelled(vb, row[2], vb:valuebox {
      id = row[1], min = row[3], max = row[4], value = value, notifier = changed,
    })
  end
  local function popup(id, label, items, value, width, active)
    local view = vb:popup { id = id, width = width or 220, items = items, value = value, notifier = changed }
    if active == false then
      -- `active` is in the references from 6.1 on, not in the first; where
      -- this Renoise lacks it, the popup stays usable and the note under the
      -- choices says that it is not used.
      pcall(function() view.active = false end)
    end
    return labelled(vb, label, view)
  end
  local function check(id, label, notifier)
    return vb:row { vb:checkbox { id = id, value = prefs[id].value, notifier = notifier or changed },
      vb:text { text = label } }
  end

  local common = {
    spacing = 4,
    vb:text { text = dialog.part_text(facts) },
    popup("follow", "Follow", FOLLOW_ITEMS, index_of(options.FOLLOW, prefs.follow.value)),
    popup("band", "Band", BAND_ITEMS, facts.band_off and 1 or index_of(options.BAND, prefs.band.value), nil,
      not facts.band_off),
    popup("length", "Length", {
      string.format("The pattern's %d lines", facts.lines),
      "The number of lines below",
      string.format("Real time at %s BPM, %d LPB", tostring(facts.bpm), facts.lpb),
    }, index_of(options.LENGTH, prefs.length.value)),
    labelled(vb, "Number of lines", vb:valuebox {
      id = "length_lines", min = 1, max = 512, value = math.max(1, math.min(512, prefs.length_lines.value)),
      notifier = changed,
    }),
  }
  for _, row in ipairs(COMMON_BOXES) do
    common[#common + 1] = box(row)
  end
  common[#common + 1] = check("invert", "Invert (upside down)")
  if facts.band_off then
    common[#common + 1] = vb:text { text = facts.band_off }
  end

  local channels = facts.channels or 1
  local more = {
    id = "more_choices", spacing = 4, visible = prefs.more.value,
    popup("channel", "Channel", channel_items(channels),
      math.min(prefs.channel.value, channels) + 1),
    popup("per_line", "Points a line", per_line_items(), index_of(options.PER_LINE, prefs.per_line.value), 60),
    popup("play_mode", "Play mode", PLAY_MODE_ITEMS, index_of(options.PLAY_MODE, prefs.play_mode.value)),
    check("normalize", "Normalize (the loudest point 1)"),
    check("gate", "Gate (peak or RMS only)"),
  }
  for _, row in ipairs(MORE_BOXES) do
    more[#more + 1] = box(row)
  end

  local rows = {
    margin = 8,
    spacing = 4,
    vb:column(common),
    check("more", "More choices", function(on)
      vb.views.more_choices.visible = on
    end),
    vb:column(more),
  }
  local grid = dialog.grid_text(facts)
  if grid then
    rows[#rows + 1] = vb:text { text = grid }
  end
  rows[#rows + 1] = paragraph(vb, "Every frame is one point 1/256 line apart; the window, attack,\n"
    .. "release, hold, dB floor and gate shape the peak and RMS levels only.")
  if preview then
    rows[#rows + 1] = vb:bitmap { id = "preview", mode = "plain", bitmap = preview.bitmap }
    rows[#rows + 1] = vb:text { id = "figures", text = preview.text or "" }
  end
  local shown
  local function press(choices)
    if shown.visible then
      shown:close()
    end
    answer(choices)
  end
  rows[#rows + 1] = vb:row {
    spacing = 4,
    vb:button { text = dialog.CONVERT, notifier = function()
      local choices = dialog.choices(vb.views)
      for name, value in pairs(choices) do
        -- A band greyed out here stays the one chosen where it can be used.
        if not (name == "band" and facts.band_off) then
          prefs[name].value = value
        end
      end
      press(choices)
    end },
    vb:button { text = dialog.CANCEL, notifier = function() press(nil) end },
  }
  local content = vb:column(rows)
  changed()
  shown = app:show_custom_dialog(dialog.TITLE, content)
  return shown
end

return dialog
