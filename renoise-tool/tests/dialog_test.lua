local dialog = require("dialog")
local options = require("options")
local standin = require("standin")

local SONG = { lines = 64, bpm = 120, lpb = 4, channels = 2 }

-- Answers the prompt after setting the views named in `changes`.
local function pressing(label, changes)
  return function(_, content)
    for id, value in pairs(changes or {}) do
      standin.set(content, id, value)
    end
    return label
  end
end

-- Opens the dialog, lets the user answer it as `app`'s prompt answer says,
-- and returns the choices it answered with and whether it answered at all.
local function ask(app, prefs, facts)
  local answered, choices = false, nil
  dialog.open(app, standin.view_builder, prefs, facts, nil, function(chosen)
    answered, choices = true, chosen
  end)
  app.respond()
  return choices, answered
end

describe("dialog.open", function()
  it("does not wait: the dialog stays open until a button is pressed, and then closes", function()
    local app = standin.app({})
    local answers = 0
    local shown = dialog.open(app, standin.view_builder, standin.preferences(options.DEFAULTS), SONG, nil,
      function() answers = answers + 1 end)
    assert.is_true(shown.visible)
    assert.are.equal(0, answers)
    assert.are.same({}, app.prompts)
    standin.press(app.dialogs[1].content, "Cancel")
    assert.is_false(shown.visible)
    assert.are.equal(1, answers)
  end)

  it("answers nothing when it is closed by its window", function()
    local app = standin.app({ prompt = function() return nil end })
    local choices, answered = ask(app, standin.preferences(options.DEFAULTS), SONG)
    assert.is_nil(choices)
    assert.is_false(answered)
  end)

  it("stores the choices in the preferences and returns them when Convert is pressed", function()
    local prefs = standin.preferences(options.DEFAULTS)
    local app = standin.app({ prompt = pressing("Convert", {
      follow = 4, window_ms = 20, length = 2, length_lines = 48, per_line = 3, attack_ms = 5, release_ms = 120,
      hold_ms = 7, range_low_percent = 10, range_high_percent = 90, reduce_permille = 15, band = 6, band_low_hz = 200,
      band_high_hz = 900, db_floor = -48, normalize = true, gate = true, gate_open_percent = 30,
      gate_close_percent = 20, gate_floor_percent = 5, invert = true, channel = 3, play_mode = 4, more = true,
    }) })
    local expected = {
      follow = "rms", window_ms = 20, length = "lines", length_lines = 48, per_line = 64, attack_ms = 5,
      release_ms = 120, hold_ms = 7, range_low_percent = 10, range_high_percent = 90, reduce_permille = 15,
      band = "custom", band_low_hz = 200, band_high_hz = 900, db_floor = -48, normalize = true, gate = true,
      gate_open_percent = 30, gate_close_percent = 20, gate_floor_percent = 5, invert = true, channel = 2,
      play_mode = "points", more = true,
    }
    assert.are.same(expected, (ask(app, prefs, SONG)))
    for name, value in pairs(expected) do
      assert.are.equal(value, prefs[name].value, name)
    end
  end)

  it("returns nothing and keeps the preferences when cancelled", function()
    local prefs = standin.preferences(options.DEFAULTS)
    local app = standin.app({ prompt = pressing("Cancel", { follow = 1, window_ms = 99 }) })
    local choices, answered = ask(app, prefs, SONG)
    assert.is_nil(choices)
    assert.is_true(answered)
    assert.are.equal("wave", prefs.follow.value)
    assert.are.equal(10, prefs.window_ms.value)
  end)

  it("starts from the stored preferences", function()
    local prefs = standin.preferences(options.DEFAULTS)
    prefs.follow.value = "peak"
    prefs.per_line.value = 16
    prefs.hold_ms.value = 40
    local shown
    local app = standin.app({ prompt = function(_, content)
      shown = {
        follow = standin.find(content, "follow").value,
        per_line = standin.find(content, "per_line").value,
        hold_ms = standin.find(content, "hold_ms").value,
      }
      return "Cancel"
    end })
    ask(app, prefs, SONG)
    assert.are.same({ follow = 3, per_line = 5, hold_ms = 40 }, shown)
  end)

  it("shows each line of its note in a text view of its own", function()
    local app = standin.app({ prompt = pressing("Cancel") })
    ask(app, standin.preferences(options.DEFAULTS), SONG)
    local texts = standin.texts(app.dialogs[1].content)
    assert.are.same({
      "Every frame is one point 1/256 line apart; the window, attack,",
      "release, hold, dB floor and gate shape the peak and RMS levels only.",
    }, { texts[#texts - 1], texts[#texts] })
  end)
end)

describe("the dialog's layout", function()
  local function shown(prefs, facts)
    local content
    local app = standin.app({ prompt = function(_, view)
      content = view
      return "Cancel"
    end })
    ask(app, prefs or standin.preferences(options.DEFAULTS), facts or SONG)
    return content
  end

  it("keeps the rarer choices behind \"More choices\", shown and hidden by its check box", function()
    local content = shown()
    assert.is_false(standin.find(content, "more_choices").visible)
    assert.is_table(standin.find(standin.find(content, "more_choices"), "gate_open_percent"))
    assert.is_nil(standin.find(standin.find(content, "more_choices"), "follow"))
    standin.set(content, "more", true)
    assert.is_true(standin.find(content, "more_choices").visible)
  end)

  local parts = {
    { "the whole sample", {}, "Converts the whole sample" },
    { "the selection's frames", { first = 1001, last = 45100 }, "Converts the selection, frames 1001 to 45100" },
  }
  for _, case in ipairs(parts) do
    it("says that it converts " .. case[1], function()
      local facts = { lines = 64, bpm = 120, lpb = 4, channels = 1, first = case[2].first, last = case[2].last }
      assert.are.equal(case[3], standin.texts(shown(nil, facts))[1])
    end)
  end

  it("offers the mix and each of the sample's channels", function()
    local facts = { lines = 64, bpm = 120, lpb = 4, channels = 4 }
    assert.are.same({ "Mix of all channels", "Channel 1", "Channel 2", "Channel 3", "Channel 4" },
      standin.find(shown(nil, facts), "channel").items)
  end)

  local grids = {
    { 1, "This parameter's automation keeps to a grid of 1 point a line: at most 1 point a line are written,"
      .. " each on the grid." },
    { 0.25, "This parameter's automation keeps to a grid of 4 points a line: at most 4 points a line are written,"
      .. " each on the grid." },
  }
  for _, case in ipairs(grids) do
    it("says what a time quantum of " .. case[1] .. " line does to the points", function()
      local facts = { lines = 64, bpm = 120, lpb = 4, channels = 1, quantum = case[1] }
      local texts = standin.texts(shown(nil, facts))
      assert.are.equal(case[2], texts[#texts - 2])
    end)
  end
end)

describe("the stand-in's view builder", function()
  local vb = standin.view_builder()
  local refusals = {
    { "a text of two lines", function() vb:text { text = "one\ntwo" } end },
    { "a property the view does not have", function() vb:popup { items = { "a" }, value = 1, min = 0 } end },
    { "a misspelt property", function() vb:column { spaceing = 4 } end },
    { "child views in a control", function() vb:valuebox { min = 0, max = 1, value = 0, vb:text {} } end },
    { "a valuebox value outside its range", function() vb:valuebox { min = 0, max = 10, value = 11 } end },
    { "a property set after building that the view does not have",
      function() vb:checkbox { value = true }.text = "on" end },
    { "the notifier read back from a built view",
      function() return vb:popup { items = { "a" }, value = 1 }.notifier end },
    { "a bitmap in a format it cannot show", function() vb:bitmap { bitmap = "preview.svg" } end },
    { "a bitmap set later to a format it cannot show",
      function() vb:bitmap { bitmap = "preview.bmp" }.bitmap = "preview.svg" end },
    { "a checkbox whose value is not a boolean", function() vb:checkbox { value = 1 } end },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. ", as the API reference describes the views", function()
      assert.has_error(case[2])
    end)
  end
end)
