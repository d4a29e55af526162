-- The options dialog (ViewBuilder). It starts from the tool's preferences
-- and stores the choices there when the user converts.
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

local function labelled(vb, label, view)
  return vb:row { vb:text { text = label, width = 150 }, view }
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

-- Shows the dialog; returns the choices, or nil when cancelled. `prefs` is
-- the preferences document, `song_facts` { lines, bpm, lpb } for the labels.
function dialog.ask(app, view_builder, prefs, song_facts)
  local vb = view_builder()
  local function box(id, low, high)
    return vb:valuebox { id = id, min = low, max = high, value = prefs[id].value }
  end
  local content = vb:column {
    margin = 8,
    spacing = 4,
    labelled(vb, "Follow", vb:popup {
      id = "follow", width = 220, items = FOLLOW_ITEMS,
      value = index_of(options.FOLLOW, prefs.follow.value),
    }),
    labelled(vb, "Window of peak or RMS (ms)", box("window_ms", 1, 10000)),
    labelled(vb, "Length", vb:popup {
      id = "length", width = 220,
      items = {
        string.format("The pattern's %d lines", song_facts.lines),
        string.format("Real time at %s BPM, %d LPB", tostring(song_facts.bpm), song_facts.lpb),
      },
      value = index_of(options.LENGTH, prefs.length.value),
    }),
    labelled(vb, "Points a line", vb:popup {
      id = "per_line", width = 60, items = per_line_items(),
      value = index_of(options.PER_LINE, prefs.per_line.value),
    }),
    labelled(vb, "Attack (ms)", box("attack_ms", 0, 10000)),
    labelled(vb, "Release (ms)", box("release_ms", 0, 10000)),
    labelled(vb, "Hold (ms)", box("hold_ms", 0, 10000)),
    labelled(vb, "Range low (%)", box("range_low_percent", 0, 100)),
    labelled(vb, "Range high (%)", box("range_high_percent", 0, 100)),
    labelled(vb, "Reduce within (1/1000, 0 off)", box("reduce_permille", 0, 999)),
    paragraph(vb, "Every frame is one point 1/256 line apart; the window, attack,\n"
      .. "release and hold shape the peak and RMS levels only."),
  }
  if app:show_custom_prompt(dialog.TITLE, content, { dialog.CONVERT, dialog.CANCEL }) ~= dialog.CONVERT then
    return nil
  end
  local views = vb.views
  prefs.follow.value = options.FOLLOW[views.follow.value]
  prefs.length.value = options.LENGTH[views.length.value]
  prefs.per_line.value = options.PER_LINE[views.per_line.value]
  for _, id in ipairs({ "window_ms", "attack_ms", "release_ms", "hold_ms",
    "range_low_percent", "range_high_percent", "reduce_permille" }) do
    prefs[id].value = views[id].value
  end
  local choices = {}
  for name in pairs(options.DEFAULTS) do
    choices[name] = prefs[name].value
  end
  return choices
end

-- What the sample entry shows where no converter ships (macOS).
dialog.ELSEWHERE = "There is no Morvelin converter for macOS yet.\n\n"
  .. "Make the envelope documents on Linux or Windows, for example:\n"
  .. "  morvelin-convert --decode --tempo 120 --lpb 4 --split 64 -o sample.xml sample.wav\n"
  .. "then pick one of them with \"Morvelin > Import envelope documents...\"\n"
  .. "in the automation editor's menu."

function dialog.elsewhere(app, view_builder)
  local vb = view_builder()
  app:show_custom_prompt(dialog.TITLE, vb:column { margin = 8, paragraph(vb, dialog.ELSEWHERE) }, { "Close" })
end

return dialog
