local dialog = require("dialog")
local options = require("options")
local standin = require("standin")

local SONG = { lines = 64, bpm = 120, lpb = 4 }

-- Answers the prompt after setting the views named in `changes`.
local function pressing(label, changes)
  return function(_, content)
    for id, value in pairs(changes or {}) do
      standin.find(content, id).value = value
    end
    return label
  end
end

describe("dialog.ask", function()
  it("stores the choices in the preferences and returns them when Convert is pressed", function()
    local prefs = standin.preferences(options.DEFAULTS)
    local app = standin.app({ prompt = pressing("Convert", {
      follow = 4, window_ms = 20, length = 1, per_line = 3, attack_ms = 5, release_ms = 120, hold_ms = 7,
      range_low_percent = 10, range_high_percent = 90, reduce_permille = 15,
    }) })
    local expected = {
      follow = "rms", window_ms = 20, length = "pattern", per_line = 64, attack_ms = 5, release_ms = 120,
      hold_ms = 7, range_low_percent = 10, range_high_percent = 90, reduce_permille = 15,
    }
    assert.are.same(expected, dialog.ask(app, standin.view_builder, prefs, SONG))
    for name, value in pairs(expected) do
      assert.are.equal(value, prefs[name].value, name)
    end
  end)

  it("returns nothing and keeps the preferences when cancelled", function()
    local prefs = standin.preferences(options.DEFAULTS)
    local app = standin.app({ prompt = pressing("Cancel", { follow = 1, window_ms = 99 }) })
    assert.is_nil(dialog.ask(app, standin.view_builder, prefs, SONG))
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
    dialog.ask(app, standin.view_builder, prefs, SONG)
    assert.are.same({ follow = 3, per_line = 5, hold_ms = 40 }, shown)
  end)

  it("shows each line of its note in a text view of its own", function()
    local app = standin.app({ prompt = pressing("Cancel") })
    dialog.ask(app, standin.view_builder, standin.preferences(options.DEFAULTS), SONG)
    local texts = standin.texts(app.prompts[1].content)
    assert.are.same({
      "Every frame is one point 1/256 line apart; the window, attack,",
      "release and hold shape the peak and RMS levels only.",
    }, { texts[#texts - 1], texts[#texts] })
  end)
end)

describe("dialog.elsewhere", function()
  it("says how to make documents elsewhere, one text view a line", function()
    local app = standin.app({})
    dialog.elsewhere(app, standin.view_builder)
    assert.are.same({
      "There is no Morvelin converter for macOS yet.",
      "",
      "Make the envelope documents on Linux or Windows, for example:",
      "  morvelin-convert --decode --tempo 120 --lpb 4 --split 64 -o sample.xml sample.wav",
      "then pick one of them with \"Morvelin > Import envelope documents...\"",
      "in the automation editor's menu.",
    }, standin.texts(app.prompts[1].content))
    assert.are.same({ "Close" }, app.prompts[1].buttons)
  end)
end)

describe("the stand-in's view builder", function()
  local vb = standin.view_builder()
  local refusals = {
    { "a text of two lines", function() vb:text { text = "one\ntwo" } end },
    { "a property the view does not have", function() vb:popup { items = { "a" }, value = 1, min = 0 } end },
    { "a misspelt property", function() vb:column { spaceing = 4 } end },
    { "child views in a control", function() vb:valuebox { min = 0, max = 1, value = 0, vb:text {} } end },
    { "a valuebox value outside its range", function() vb:valuebox { min = 0, max = 10, value = 11 } end },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. ", as the API reference describes the views", function()
      assert.has_error(case[2])
    end)
  end
end)
