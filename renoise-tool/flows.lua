-- The two menu entries' work, given the Renoise objects they use (`env`):
--   song, app, view_builder, constants (renoise.PatternTrackAutomation),
--   prefs, platform, bundle_path, execute, temp_name, remove, chmod, and
--   idle (renoise.tool().app_idle_observable).
local converter = require("converter")
local dialog = require("dialog")
local envelope = require("envelope")
local failure = require("failure")
local options = require("options")
local parts = require("parts")
local session = require("session")
local writer = require("writer")

local flows = {}

local function report(env, count, patterns)
  env.app:show_status(string.format("Morvelin: %d points written into %d pattern%s",
    count, patterns, patterns == 1 and "" or "s"))
end

-- The parameter's time grid in lines. time_quantum is in the API
-- references and Renoise's own tests (a BPM parameter's is 1); where this
-- Renoise lacks the name, reading it raises, and the finest grid is meant.
local function time_quantum(parameter)
  local ok, quantum = pcall(function() return parameter.time_quantum end)
  if ok and type(quantum) == "number" and quantum > 0 then
    return quantum
  end
  return 1 / 256
end

-- What the dialog and the converter need to know of the song and sample.
local function facts_of(song)
  local buffer = song.selected_sample.sample_buffer
  local facts = {
    lines = song.selected_pattern.number_of_lines,
    bpm = song.transport.bpm,
    lpb = song.transport.lpb,
    frames = buffer.number_of_frames,
    rate = buffer.sample_rate,
    channels = buffer.number_of_channels,
    quantum = time_quantum(writer.parameter(song)),
  }
  -- Frames from 1, both ends included. With nothing selected Renoise gives
  -- the whole buffer: either way that is the whole sample.
  local first, last = buffer.selection_start, buffer.selection_end
  if first and last and first >= 1 and last >= first and last <= facts.frames
    and not (first == 1 and last == facts.frames) then
    facts.first, facts.last = first, last
  end
  return facts
end

-- Converts for the preview when a choice changed since the last idle
-- moment: changes come faster than conversions, and only the last counts.
local function previewer(env, facts, work)
  local wanted
  local preview = {}
  -- Shows the preview for `choices`: the picture's name for the bitmap
  -- view, or nil, and the line of figures.
  local function draw(choices)
    local ok, args = failure.catch(options.arguments, choices, facts)
    if not ok then
      return nil, "No preview: " .. args
    end
    local converted, summary, name = failure.catch(work.convert, work, args, true)
    if not converted then
      return nil, "No preview: " .. summary
    end
    local described, text = failure.catch(writer.describe, env.song, summary)
    return name, described and text or ("Cannot be written: " .. text)
  end
  function preview.changed(views)
    wanted = views
  end
  function preview.idle()
    local views = wanted
    if not views then
      return
    end
    wanted = nil
    local choices = dialog.choices(views)
    local ok, args = failure.catch(options.arguments, choices, facts)
    if ok and work:has(args) then
      return
    end
    local name, text = draw(choices)
    if name then
      views.preview.bitmap = name
    end
    views.figures.text = text
  end
  -- The first picture is drawn before the dialog opens, from the choices
  -- it opens with, so that the bitmap view has a picture from the start.
  local first = {}
  for name in pairs(options.DEFAULTS) do
    first[name] = env.prefs[name].value
  end
  preview.bitmap, preview.text = draw(first)
  return preview
end

local function ask_and_write(env, facts, work)
  local preview = previewer(env, facts, work)
  local idle = env.idle
  idle:add_notifier(preview.idle)
  local shown, choices = pcall(dialog.ask, env.app, env.view_builder, env.prefs, facts, preview)
  idle:remove_notifier(preview.idle)
  if not shown then
    error(choices, 0)
  end
  if not choices then
    return nil
  end
  local document = work:document(options.arguments(choices, facts))
  return writer.write(env.song, { document }, {
    constants = env.constants, undo_name = "Morvelin: Sample to automation",
  })
end

function flows.sample_to_automation(env)
  if env.platform == "MACINTOSH" then
    dialog.elsewhere(env.app, env.view_builder)
    return
  end
  local ok, facts = failure.catch(function()
    writer.parameter(env.song)
    local sample = env.song.selected_sample
    if sample == nil or not sample.sample_buffer.has_sample_data then
      failure.raise("", "the selected sample has no sample data")
    end
    return facts_of(env.song)
  end)
  if not ok then
    env.app:show_error(facts)
    return
  end
  local files = { wav = env.temp_name(".wav"), xml = env.temp_name(".xml"), errors = env.temp_name(".txt") }
  local work
  local written, count, patterns = failure.catch(function()
    local program = converter.program(env.bundle_path, env.platform)
    if env.chmod and env.platform == "LINUX" then
      -- A bundle unpacked without the permissions it was packed with.
      env.chmod(program, 755)
    end
    work = session.new({ program = program, platform = env.platform, execute = env.execute,
      error_file = files.errors }, files, env.bundle_path, env.remove)
    if not env.song.selected_sample.sample_buffer:save_as(files.wav, "wav") then
      failure.raise(files.wav, "Renoise could not save the sample there")
    end
    return ask_and_write(env, facts, work)
  end)
  if work then
    work:close()
  else
    for _, path in pairs(files) do
      env.remove(path)
    end
  end
  if not written then
    env.app:show_error(count)
    return
  end
  if count then
    report(env, count, patterns)
  end
end

function flows.import_documents(env)
  local path = env.app:prompt_for_filename_to_read({ "xml" }, "Morvelin: Import envelope documents")
  if path == nil or path == "" then
    return
  end
  local ok, count, patterns = failure.catch(function()
    writer.parameter(env.song)
    local names = parts.series(path, env.exists)
    local documents = {}
    for k, name in ipairs(names) do
      documents[k] = envelope.read(name)
    end
    return writer.write(env.song, documents, {
      one_each = #names > 1 or parts.is_part(path),
      names = names,
      constants = env.constants,
      undo_name = "Morvelin: Import envelope documents",
    })
  end)
  if not ok then
    env.app:show_error(count)
    return
  end
  report(env, count, patterns)
end

return flows
