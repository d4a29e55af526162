-- A stand-in for the parts of the Renoise API the tool uses, written from
-- the public API reference, with the reference's checks: automation times
-- from 1 to the pattern's lines + 1 - 1/256 on the 1/256 grid, values from 0
-- to 1, at most 512 lines a pattern, no second automation of a parameter,
-- menu entries only in the menus the reference lists, text views of one
-- line, only the view properties the reference lists, strongly typed
-- preferences. Nothing here was checked against Renoise itself.
--
-- Two shapes of the API: "first" as the API 1.0 reference (Renoise 2.5)
-- describes it, "current" as the API 6.1 reference (Renoise 3.4) does.
local standin = {}

local MAX_LINES = 512

-- renoise.PatternTrackAutomation's play mode constants by those names.
-- Reading a name the class lacks is an error here, the stricter of what
-- Renoise may do.
function standin.constants(api)
  local constants = { PLAYMODE_POINTS = 1, PLAYMODE_LINES = 2, PLAYMODE_CURVES = 3 }
  if api == "first" then
    constants = { PLAYMODE_POINTS = 1, PLAYMODE_LINEAR = 2, PLAYMODE_CUBIC = 3 }
  end
  return setmetatable(constants, {
    __index = function(_, name)
      error("stand-in: renoise.PatternTrackAutomation has no " .. tostring(name), 2)
    end,
  })
end

-- The menus add_menu_entry may name first, as the references list them.
local MENUS = {
  first = {
    "Window Menu", "Main Menu", "Scripting Menu", "Disk Browser Directories", "Disk Browser Files",
    "Instrument Box", "Instrument Box Samples", "Pattern Sequencer", "Pattern Editor", "Pattern Matrix",
    "Pattern Matrix Header", "Sample Editor", "Sample Editor Ruler", "Mixer", "Track DSPs Chain",
    "Track DSPs Chain List", "Track Automation", "Track Automation List", "DSP Device", "DSP Device Header",
    "DSP Device Automation",
  },
  current = {
    "Window Menu", "Main Menu", "Scripting Menu", "Disk Browser Directories", "Disk Browser Files",
    "Instrument Box", "Pattern Sequencer", "Pattern Editor", "Pattern Matrix", "Pattern Matrix Header",
    "Phrase Editor", "Phrase Mappings", "Phrase Grid", "Sample Navigator", "Sample Editor",
    "Sample Editor Ruler", "Sample Editor Slice Markers", "Sample List", "Sample Mappings", "Sample FX Mixer",
    "Sample Modulation Matrix", "Mixer", "Track Automation", "Track Automation List", "DSP Chain",
    "DSP Chain List", "DSP Device", "DSP Device Header", "DSP Device Automation", "Modulation Set",
    "Modulation Set List",
  },
}

local function check(condition, message)
  if not condition then
    error("stand-in: " .. message, 3)
  end
end

-- Renoise asks for the undo step's description before the first change
-- of the song (song:describe_undo): a change without one is refused here.
local function check_undo(log)
  check(#log.undo > 0, "the song was changed before describe_undo named the undo step")
end

local function on_grid(time)
  local units = (time - 1) * 256
  return units == math.floor(units)
end

-- A pattern track's automation of one parameter. `log.refuse_write` makes
-- the song refuse that write of a point list (counted over the song) once.
local function new_automation(pattern, parameter, constants, log)
  local points = {}
  local state = { playmode = constants.PLAYMODE_POINTS }
  local lane = { dest_parameter = parameter }
  local proxy = {}

  local function lines()
    return pattern.number_of_lines
  end
  -- The messages are made only on a failure: a song's lanes take a
  -- million points, and the benchmarks time them.
  local function check_time(time, what)
    if type(time) ~= "number" then
      check(false, what .. " must be a number")
    end
    if not (time >= 1 and time < lines() + 1) then
      check(false, string.format("%s %.6f lies outside 1 to %d + 1 - 1/256", what, time, lines()))
    end
    if not on_grid(time) then
      check(false, string.format("%s %.9f is not on the 1/256 line grid", what, time))
    end
  end
  local function check_value(value)
    check(type(value) == "number" and value >= 0 and value <= 1, "a point's value must be from 0 to 1")
  end
  local function sort()
    for k = 2, #points do
      if points[k].time < points[k - 1].time then
        table.sort(points, function(a, b) return a.time < b.time end)
        return
      end
    end
  end

  function lane.add_point_at(self, time, value, scaling)
    check(self == proxy, "add_point_at is a method: call it with ':'")
    check_undo(log)
    check_time(time, "the point's time")
    check_value(value)
    check(scaling == nil or (scaling >= -1 and scaling <= 1), "the scaling must be from -1 to 1")
    for _, point in ipairs(points) do
      if point.time == time then
        point.value = value
        return
      end
    end
    points[#points + 1] = { time = time, value = value, scaling = scaling or 0 }
    sort()
  end

  -- Documented from the API 6.1 reference on: [from, to), `to` excluded.
  function lane.clear_range(self, from, to)
    check(self == proxy, "clear_range is a method: call it with ':'")
    check_undo(log)
    check(type(from) == "number" and type(to) == "number", "the range must be numbers")
    check(from >= 1 and to <= lines() + 1 and from <= to, string.format(
      "the range [%.6f, %.6f) lies outside 1 to %d + 1", from, to, lines()))
    local kept = {}
    for _, point in ipairs(points) do
      if point.time < from or point.time >= to then
        kept[#kept + 1] = point
      end
    end
    points = kept
  end

  function lane.clear(self)
    check(self == proxy, "clear is a method: call it with ':'")
    check_undo(log)
    points = {}
  end

  return setmetatable(proxy, {
    __index = function(_, key)
      if key == "points" then
        local copy = {}
        for k, point in ipairs(points) do
          copy[k] = { time = point.time, value = point.value, scaling = point.scaling }
        end
        return copy
      elseif key == "playmode" then
        return state.playmode
      elseif key == "length" then
        return lines()
      end
      return lane[key]
    end,
    __newindex = function(self, key, value)
      check_undo(log)
      if key == "points" then
        local seen = {}
        local new = {}
        for k, point in ipairs(value) do
          check_time(point.time, "a point's time")
          check_value(point.value)
          check(not seen[point.time], "two points at one time")
          seen[point.time] = true
          new[k] = { time = point.time, value = point.value, scaling = point.scaling or 0 }
        end
        log.writes = log.writes + 1
        if log.writes == log.refuse_write then
          error("stand-in: refused, as the test asked", 2)
        end
        points = new
        sort()
      elseif key == "playmode" then
        local known = false
        for _, constant in pairs(constants) do
          known = known or constant == value
        end
        check(known, "unknown play mode " .. tostring(value))
        state.playmode = value
      else
        check(false, "the automation has no settable field " .. tostring(key))
      end
      local _ = self
    end,
  })
end

-- `object` raising on any name it lacks, as Renoise's objects do.
local function strict(object, what)
  return setmetatable(object, {
    __index = function(_, name)
      error("stand-in: " .. what .. " has no " .. tostring(name), 2)
    end,
  })
end

local function new_pattern_track(pattern, constants, log, alias)
  local lanes = {}
  local track = { automation = lanes, is_alias = alias or false }
  function track.find_automation(self, parameter)
    check(self == track, "find_automation is a method: call it with ':'")
    for _, lane in ipairs(lanes) do
      if lane.dest_parameter == parameter then
        return lane
      end
    end
    return nil
  end
  function track.create_automation(self, parameter)
    check(self == track, "create_automation is a method: call it with ':'")
    check_undo(log)
    check(parameter.is_automatable, "the parameter is not automatable")
    check(track:find_automation(parameter) == nil, "an automation of this parameter exists already")
    local lane = new_automation(pattern, parameter, constants, log)
    lanes[#lanes + 1] = lane
    return lane
  end
  function track.delete_automation(self, parameter)
    check(self == track, "delete_automation is a method: call it with ':'")
    check_undo(log)
    for k, lane in ipairs(lanes) do
      if lane.dest_parameter == parameter then
        table.remove(lanes, k)
        return
      end
    end
    check(false, "there is no automation of this parameter to delete")
  end
  return track
end

-- A song. `layout`: lines = { 64, 32, ... } (one pattern each), sequence =
-- { pattern indices } (default each once), position = the selected
-- sequence index, tracks = count, track = the selected track, bpm, lpb,
-- sample = { path = a WAV file save_as copies, frames = n, rate,
-- channels, bit_depth, samples = { channel = { frame = -1 to 1 } } } or nil,
-- parameter = false for none selected, aliases = { [pattern] = true },
-- api = "first" or "current" (the default).
function standin.song(layout)
  local api = layout.api or "current"
  local constants = standin.constants(api)
  local log = { writes = 0, refuse_write = nil, undo = {} }
  local tracks = layout.tracks or 2
  local patterns = {}
  for index, lines in ipairs(layout.lines) do
    check(lines >= 1 and lines <= MAX_LINES, "a pattern has 1 to 512 lines")
    local pattern = { number_of_lines = lines, tracks = {} }
    for t = 1, tracks do
      pattern.tracks[t] = new_pattern_track(pattern, constants, log, layout.aliases and layout.aliases[index])
    end
    patterns[index] = pattern
  end
  local sequence = layout.sequence
  if not sequence then
    sequence = {}
    for index = 1, #patterns do
      sequence[index] = index
    end
  end
  -- time_quantum in lines: 1/256 for most parameters, 1 for BPM, LPB, TPL.
  local parameter = strict({ name = layout.parameter_name or "Cutoff", is_automatable = true,
    time_quantum = layout.quantum or 1 / 256 }, "renoise.DeviceParameter")
  local selected = (layout.parameter ~= false) and parameter or nil
  local position = layout.position or 1
  local song = {
    patterns = patterns,
    sequencer = { pattern_sequence = sequence },
    selected_sequence_index = position,
    selected_pattern_index = sequence[position],
    selected_pattern = patterns[sequence[position]],
    selected_track_index = layout.track or 1,
    selected_parameter = selected,
    transport = { bpm = layout.bpm or 120, lpb = layout.lpb or 4 },
    log = log,
    constants = constants,
    parameter = parameter,
  }
  if api == "current" then
    -- The API 6.1 reference's name; selected_parameter stays as its alias.
    song.selected_automation_parameter = selected
  end
  function song.describe_undo(self, description)
    check(self == song, "describe_undo is a method: call it with ':'")
    log.undo[#log.undo + 1] = description
  end
  if layout.sample then
    -- The selection in frames from 1, both ends included. The reference:
    -- "always valid. returns the entire buffer when no selection is present".
    local selection = layout.sample.selection or { 1, layout.sample.frames }
    local buffer = {
      has_sample_data = true,
      number_of_frames = layout.sample.frames,
      sample_rate = layout.sample.rate or 44100,
      number_of_channels = layout.sample.channels or 1,
      selection_start = selection[1],
      selection_end = selection[2],
      bit_depth = layout.sample.bit_depth or 16,
    }
    -- The reference: sample_data(channel_index, frame_index) -> -1 to 1,
    -- both indices from 1.
    -- The messages are made only on a failure: this is called for every
    -- frame, and the benchmarks time it.
    local samples = layout.sample.samples
    local channels, frames = buffer.number_of_channels, buffer.number_of_frames
    function buffer.sample_data(self, channel, frame)
      if self ~= buffer then
        check(false, "sample_data is a method: call it with ':'")
      end
      if type(channel) ~= "number" or channel < 1 or channel > channels or channel % 1 ~= 0 then
        check(false, "there is no channel " .. tostring(channel))
      end
      if type(frame) ~= "number" or frame < 1 or frame > frames or frame % 1 ~= 0 then
        check(false, "there is no frame " .. tostring(frame))
      end
      if samples == nil then
        check(false, "this stand-in sample has no frames to give")
      end
      return samples[channel][frame]
    end
    function buffer.save_as(self, path, format)
      check(self == buffer, "save_as is a method: call it with ':'")
      check(format == "wav" or format == "flac", "save_as takes \"wav\" or \"flac\"")
      local source = assert(io.open(layout.sample.path, "rb"))
      local data = source:read("*a")
      source:close()
      local target = io.open(path, "wb")
      if not target then
        return false
      end
      target:write(data)
      target:close()
      return true
    end
    song.selected_sample = strict({
      name = layout.sample.name or "", sample_buffer = strict(buffer, "renoise.SampleBuffer"),
    }, "renoise.Sample")
  end
  return song
end

-- The lane of the selected parameter in pattern `index`, or nil.
function standin.lane(song, index)
  return song.patterns[index].tracks[song.selected_track_index]:find_automation(song.parameter)
end

-- The points of that lane as { time, value } pairs; none without a lane.
function standin.lane_points(song, index)
  local lane = standin.lane(song, index)
  local list = {}
  for k, p in ipairs(lane and lane.points or {}) do
    list[k] = { p.time, p.value }
  end
  return list
end

-- renoise.app(): messages are kept; prompts answer with `answers`:
-- { file = a path, prompt = function(title, content, buttons) -> label }.
function standin.app(answers)
  local app = { errors = {}, statuses = {}, prompts = {}, file_prompts = {} }
  function app.show_error(self, message)
    check(self == app, "show_error is a method: call it with ':'")
    app.errors[#app.errors + 1] = message
  end
  function app.show_status(self, message)
    check(self == app, "show_status is a method: call it with ':'")
    app.statuses[#app.statuses + 1] = message
  end
  function app.show_custom_prompt(self, title, content, buttons)
    check(self == app, "show_custom_prompt is a method: call it with ':'")
    check(type(title) == "string" and type(buttons) == "table" and #buttons > 0, "a prompt needs a title and buttons")
    app.prompts[#app.prompts + 1] = { title = title, content = content, buttons = buttons }
    return answers.prompt and answers.prompt(title, content, buttons) or buttons[#buttons]
  end
  -- A dialog that does not wait (renoise.Dialog): `visible` until closed,
  -- by the tool or, with app.close_dialogs(), by the user.
  app.dialogs = {}
  function app.show_custom_dialog(self, title, content, key_handler)
    check(self == app, "show_custom_dialog is a method: call it with ':'")
    check(type(title) == "string" and content ~= nil, "a dialog needs a title and a view")
    check(key_handler == nil or type(key_handler) == "function", "a key handler is a function")
    local shown = { open = true, title = title, content = content }
    local dialog
    dialog = setmetatable({}, {
      __index = function(_, name)
        if name == "visible" then
          return shown.open
        elseif name == "close" then
          return function(d)
            check(d == dialog, "close is a method: call it with ':'")
            shown.open = false
          end
        end
        error("stand-in: renoise.Dialog has no " .. tostring(name), 2)
      end,
    })
    app.dialogs[#app.dialogs + 1] = shown
    return dialog
  end
  function app.close_dialogs()
    for _, shown in ipairs(app.dialogs) do
      shown.open = false
    end
  end
  -- What the user does with the last dialog left open, as the test's
  -- `prompt` answer says (title, content and the buttons' texts in, the
  -- text of the button to press out): press that button, or close the
  -- dialog by its window when the answer names none. Without an answer,
  -- the last button is pressed, as for a prompt.
  -- Returns whether a dialog was open.
  function app.respond()
    local shown = app.dialogs[#app.dialogs]
    if not (shown and shown.open) then
      return false
    end
    local buttons = standin.buttons(shown.content)
    local pressed = buttons[#buttons]
    if answers.prompt then
      pressed = answers.prompt(shown.title, shown.content, buttons)
    end
    if pressed then
      standin.press(shown.content, pressed)
    else
      shown.open = false
    end
    return true
  end
  -- The reference's extensions look like {"wav", "aiff"} or {"*"}.
  function app.prompt_for_filename_to_read(self, extensions, title)
    check(self == app, "prompt_for_filename_to_read is a method: call it with ':'")
    check(type(extensions) == "table" and #extensions > 0 and type(title) == "string", "extensions and a title")
    for _, extension in ipairs(extensions) do
      check(extension == "*" or tostring(extension):match("^%w+$"), string.format(
        "the extension %q is not of the form \"wav\" or \"*\"", tostring(extension)))
    end
    app.file_prompts[#app.file_prompts + 1] = { extensions = extensions, title = title }
    return answers.file or ""
  end
  return app
end

-- The properties a construction table may set, as the reference lists them
-- for each view (the View and Control ones included) and the builder's own.
local VIEW = { "visible", "width", "height", "tooltip", "id", "notifier", "bind" }
local CONTROL = { "active", "midi_mapping" }
local PROPERTIES = {
  column = { "margin", "spacing", "style", "uniform" },
  row = { "margin", "spacing", "style", "uniform" },
  text = { "text", "font", "align" },
  popup = { "items", "value", CONTROL },
  valuebox = { "min", "max", "value", "tostring", "tovalue", CONTROL },
  checkbox = { "value", CONTROL },
  bitmap = { "mode", "bitmap", CONTROL },
  button = { "text", "bitmap", "color", "notifier", "pressed", "released", CONTROL },
}

-- renoise.Views.Bitmap's modes, and the files it reads (no transparency).
local BITMAP_MODES = { plain = true, transparent = true, button_color = true, body_color = true, main_color = true }

local function allowed(kind)
  local set = {}
  local function add(list)
    for _, name in ipairs(list) do
      if type(name) == "table" then
        add(name)
      else
        set[name] = true
      end
    end
  end
  add(VIEW)
  add(PROPERTIES[kind])
  return set
end

-- What a construction table may name and a built view has not.
local CONSTRUCTION_ONLY = { id = true, notifier = true, bind = true, tostring = true, tovalue = true }
-- Each built view's properties, construction-only ones included, for the
-- tests' own walks.
local BUILT = setmetatable({}, { __mode = "k" })

-- renoise.ViewBuilder: builds plain tables, checks the values it is given.
-- Racks (column, row) take child views in the table's array part.
function standin.view_builder()
  local vb = { views = {} }
  local function maker(kind, validate)
    local names = allowed(kind)
    return function(self, properties)
      check(self == vb, kind .. " is a method: call it with ':'")
      local view = { kind = kind, children = {} }
      for key, value in pairs(properties) do
        if type(key) == "number" then
          check(kind == "column" or kind == "row", "a " .. kind .. " takes no child views")
          view.children[key] = value
        else
          check(names[key], string.format("a %s has no property %q", kind, tostring(key)))
          view[key] = value
        end
      end
      if validate then
        validate(view)
      end
      -- Once built, a view has only the properties the reference lists,
      -- not the construction table's own (id, notifier, bind, ...).
      local proxy = setmetatable({}, {
        __index = function(_, key)
          check(names[key] and not CONSTRUCTION_ONLY[key], string.format("a %s has no property %q", kind,
            tostring(key)))
          return view[key]
        end,
        __newindex = function(_, key, value)
          check(names[key] and not CONSTRUCTION_ONLY[key], string.format("a %s has no settable property %q", kind,
            tostring(key)))
          view[key] = value
          if validate then
            validate(view)
          end
        end,
      })
      BUILT[proxy] = view
      if view.id then
        check(vb.views[view.id] == nil, "two views with the id " .. view.id)
        vb.views[view.id] = proxy
      end
      return proxy
    end
  end
  vb.column = maker("column")
  vb.row = maker("row")
  vb.text = maker("text", function(view)
    check(view.text == nil or not tostring(view.text):find("[\r\n]"), "a text view shows one line: "
      .. string.format("%q", tostring(view.text)))
  end)
  vb.popup = maker("popup", function(view)
    check(view.value >= 1 and view.value <= #view.items, "a popup's value must index its items")
  end)
  vb.checkbox = maker("checkbox", function(view)
    check(view.value == nil or type(view.value) == "boolean", "a checkbox's value is a boolean")
    view.value = view.value or false
  end)
  vb.bitmap = maker("bitmap", function(view)
    check(view.mode == nil or BITMAP_MODES[view.mode], "a bitmap has no mode " .. tostring(view.mode))
    check(view.bitmap == nil or tostring(view.bitmap):lower():match("%.[bpt][mni][pgf]$"),
      "a bitmap is a .bmp, .png or .tif file, not " .. tostring(view.bitmap))
  end)
  vb.button = maker("button")
  vb.valuebox = maker("valuebox", function(view)
    check(view.value >= view.min and view.value <= view.max, string.format(
      "a valuebox's value %s lies outside %s to %s", tostring(view.value), tostring(view.min), tostring(view.max)))
  end)
  return vb
end

-- Visits each view under `view` with its properties and the view itself.
local function walk(view, visit)
  local properties = BUILT[view]
  visit(properties, view)
  for _, child in ipairs(properties.children) do
    walk(child, visit)
  end
end

-- The texts of every button under `view`, in order.
function standin.buttons(view)
  local list = {}
  walk(view, function(v)
    if v.kind == "button" then
      list[#list + 1] = v.text
    end
  end)
  return list
end

-- The texts of every text view under `view`, in order.
function standin.texts(view)
  local list = {}
  walk(view, function(v)
    if v.kind == "text" then
      list[#list + 1] = v.text
    end
  end)
  return list
end

-- A built view's properties, construction-only ones included, with `kind`
-- (the builder's name for it) and `children`: for drawing the layout.
function standin.properties(view)
  return BUILT[view]
end

-- Changes the value of the view `id` under `content` as the user would:
-- the view's notifier hears of it with the new value.
function standin.set(content, id, value)
  local view = standin.find(content, id)
  check(view ~= nil, "there is no view " .. tostring(id))
  if view.value ~= value then
    view.value = value
    local notifier = BUILT[view].notifier
    if notifier then
      notifier(value)
    end
  end
end

-- Presses the button labelled `text` under `content`, as the user would.
function standin.press(content, text)
  local pressed = false
  walk(content, function(properties)
    if properties.kind == "button" and properties.text == text then
      properties.notifier()
      pressed = true
    end
  end)
  check(pressed, "there is no button " .. tostring(text))
end

-- The view with the id `id` under `view`, or nil.
function standin.find(view, id)
  local found
  walk(view, function(properties, built)
    if properties.id == id then
      found = built
    end
  end)
  return found
end

-- renoise.Document.create(name)(defaults): each field an observable with
-- .value, which takes only a value of its first value's type.
function standin.preferences(defaults)
  local document = {}
  for key, first in pairs(defaults) do
    local kind = type(first)
    local current = first
    document[key] = setmetatable({}, {
      __index = function(_, field)
        if field == "value" then
          return current
        end
      end,
      __newindex = function(_, field, value)
        check(field == "value", "an observable has no field " .. tostring(field))
        check(type(value) == kind, string.format("the preference %s holds a %s, not a %s", key, kind, type(value)))
        current = value
      end,
    })
  end
  return document
end

-- renoise.tool(): menu entries are kept by name; only the menus the
-- reference of `api` lists are taken.
function standin.tool(api)
  local known = {}
  for _, menu in ipairs(MENUS[api or "current"]) do
    known[menu] = true
  end
  local idle, bang = standin.observable()
  local tool = { entries = {}, bundle_path = "/bundle/org.morvelin.Morvelin.xrnx/", app_idle_observable = idle,
    idle = bang }
  function tool.add_menu_entry(self, entry)
    check(self == tool, "add_menu_entry is a method: call it with ':'")
    check(type(entry.name) == "string" and type(entry.invoke) == "function", "an entry needs a name and invoke")
    local path = entry.name:gsub("^%-+%s*", "")
    local menu = path:match("^([^:]+):")
    check(menu and known[menu], "there is no menu " .. tostring(menu) .. " to add " .. entry.name .. " to")
    check(tool.entries[entry.name] == nil, "the entry " .. entry.name .. " exists already")
    tool.entries[entry.name] = entry.invoke
  end
  return tool
end

-- The `renoise` global as main.lua sees it.
function standin.renoise(objects)
  local tool = objects.tool or standin.tool(objects.api)
  return {
    tool = function() return tool end,
    song = function() return objects.song end,
    app = function() return objects.app end,
    ViewBuilder = standin.view_builder,
    PatternTrackAutomation = standin.constants(objects.api),
    Document = {
      create = function(name)
        assert(type(name) == "string")
        return standin.preferences
      end,
    },
  }
end

-- A renoise.Document.Observable such as app_idle_observable. `bang` stands
-- for Renoise calling the notifiers (an idle moment); the rest is the
-- reference's.
function standin.observable()
  local notifiers = {}
  local observable = {}
  function observable.add_notifier(self, fn)
    check(self == observable and type(fn) == "function", "add_notifier is a method taking a function")
    for _, known in ipairs(notifiers) do
      check(known ~= fn, "the notifier was added already")
    end
    notifiers[#notifiers + 1] = fn
  end
  function observable.remove_notifier(self, fn)
    check(self == observable, "remove_notifier is a method: call it with ':'")
    for k, known in ipairs(notifiers) do
      if known == fn then
        table.remove(notifiers, k)
        return
      end
    end
    check(false, "there is no such notifier to remove")
  end
  function observable.has_notifier(self, fn)
    check(self == observable, "has_notifier is a method: call it with ':'")
    for _, known in ipairs(notifiers) do
      if known == fn then
        return true
      end
    end
    return false
  end
  local function bang()
    local now = {}
    for k, fn in ipairs(notifiers) do
      now[k] = fn
    end
    for _, fn in ipairs(now) do
      fn()
    end
    return #now
  end
  return strict(observable, "renoise.Document.Observable"), bang
end

-- Renoise's io.exists(filename): whether a file of that name can be opened.
function standin.io_exists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
  end
  return file ~= nil
end

return standin
