-- The two menu entries' work, given the Renoise objects they use (`env`):
--   song, app, view_builder, constants (renoise.PatternTrackAutomation),
--   prefs, platform, bundle_path, execute, temp_name, remove, chmod,
--   idle (renoise.tool().app_idle_observable), clock (os.clock) and open
--   (io.open).
local converter = require("converter")
local dialog = require("dialog")
local envelope = require("envelope")
local failure = require("failure")
local options = require("options")
local own_session = require("own_session")
local parts = require("parts")
local session = require("session")
local writer = require("writer")

local flows = {}

-- How long one idle moment works on a conversion in Lua: short enough that
-- Renoise keeps answering, long enough that the idle calls' own cost stays
-- small beside it.
local SLICE = 0.1

-- Why the dialog greys the band out where the tool converts in Lua.
flows.NO_BAND = "The band filter needs the bundled converter: in Lua it would take minutes"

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

-- The choices the dialog opens with.
local function dialog_defaults(env)
  local choices = {}
  for name in pairs(options.DEFAULTS) do
    choices[name] = env.prefs[name].value
  end
  return choices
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
  preview.bitmap, preview.text = draw(dialog_defaults(env))
  return preview
end

-- Opens the dialog with `preview` redrawn on idle moments, and calls
-- `done(choices)` once: with the choices on Convert, with nil on Cancel or
-- once the dialog is closed by its window. An error in `done` is shown.
local function ask(env, facts, preview, done)
  local shown, answered, tick
  local function finish(choices)
    if answered then
      return
    end
    answered = true
    env.idle:remove_notifier(tick)
    local ok, err = failure.catch(done, choices)
    if not ok then
      env.app:show_error(err)
    end
  end
  tick = function()
    if shown and not shown.visible then
      finish(nil)
    else
      preview.idle()
    end
  end
  env.idle:add_notifier(tick)
  local opened, err = pcall(function()
    shown = dialog.open(env.app, env.view_builder, env.prefs, facts, preview, finish)
  end)
  if not opened then
    env.idle:remove_notifier(tick)
    error(err, 0)
  end
end

-- Asks, then writes the document of the choices made, and removes the
-- session's files whatever the answer.
local function ask_and_write(env, facts, work)
  ask(env, facts, previewer(env, facts, work), function(choices)
    local written, count, patterns = true, nil, nil
    if choices then
      written, count, patterns = failure.catch(function()
        local document = work:document(options.arguments(choices, facts))
        return writer.write(env.song, { document }, {
          constants = env.constants, undo_name = "Morvelin: Sample to automation",
        })
      end)
    end
    work:close()
    if not written then
      env.app:show_error(count)
    elseif count then
      report(env, count, patterns)
    end
  end)
end

-- Converts in Lua, in slices from the idle notifier, and draws the
-- picture in slices too: the dialog's preview tells how far it is, and
-- stays with the last choices made.
local function own_previewer(env, facts, work)
  local preview = { text = "Preview: converting..." }
  local wanted, views, job
  local function show(text)
    views.figures.text = text
  end
  local function describe(summary, picture)
    if picture then
      views.preview.bitmap = picture
    end
    local described, text = failure.catch(writer.describe, env.song, summary)
    show(described and text or ("Cannot be written: " .. text))
  end
  function preview.changed(changed_views)
    wanted = changed_views
  end
  function preview.idle()
    if wanted then
      views, wanted, job = wanted, nil, nil
      local ok, args = failure.catch(options.arguments, dialog.choices(views), facts)
      if not ok then
        show("No preview: " .. args)
        return
      end
      if work:has(args) and work:picture() then
        describe(own_session.summary(work:document(args)), work:picture())
        return
      end
      job = work:start(args, true)
    end
    if not job then
      return
    end
    local ok, done = failure.catch(job.step, job, SLICE)
    if not ok then
      show("No preview: " .. done)
      job = nil
    elseif done then
      describe(own_session.summary(job.document), job.picture)
      job = nil
    elseif job:progress() < 1 then
      show(string.format("Preview: converting, %d%%", math.floor(job:progress() * 100)))
    else
      show("Preview: drawing...")
    end
  end
  -- Until the first picture is drawn the bitmap view shows an empty plot.
  -- A folder that cannot take it leaves the view empty, and the figures
  -- say why once the preview has converted.
  local ok, args = failure.catch(options.arguments, dialog_defaults(env), facts)
  if ok then
    local drawn, name = failure.catch(work.blank, work, args)
    preview.bitmap = drawn and name or nil
  end
  return preview
end

-- Converts `choices` in slices from the idle notifier, showing how far it
-- is in a dialog with a Cancel button and in the status bar, and writes
-- the lanes only once the whole is converted. Nothing is written when the
-- user cancels or closes that dialog.
local function own_convert_and_write(env, facts, work, choices)
  local args = options.arguments(choices, facts)
  local function write(document)
    return writer.write(env.song, { document }, {
      constants = env.constants, undo_name = "Morvelin: Sample to automation",
    })
  end
  if work:has(args) then
    report(env, write(work:document(args)))
    return
  end
  local job = work:start(args)
  local vb = env.view_builder()
  local shown, cancelled, writing = nil, false, false
  local progress = vb:text { text = "Converting: 0%", width = 300 }
  local content = vb:column { margin = 8, spacing = 4, progress,
    vb:button { text = dialog.CANCEL, notifier = function() cancelled = true end } }
  local step
  local function stop()
    env.idle:remove_notifier(step)
    if shown.visible then
      shown:close()
    end
  end
  step = function()
    if cancelled or not shown.visible then
      stop()
      env.app:show_status("Morvelin: cancelled; nothing was written")
      return
    end
    local ok, done = failure.catch(job.step, job, SLICE)
    if ok and not done then
      local text = string.format("Morvelin: converting, %d%%", math.floor(job:progress() * 100))
      progress.text = text
      env.app:show_status(text)
      return
    end
    if ok and not writing then
      -- Writing a song's lanes takes a moment of its own: it is said first.
      writing = true
      progress.text = "Writing the automation..."
      env.app:show_status("Morvelin: writing the automation")
      return
    end
    stop()
    local written, count, patterns
    if ok then
      written, count, patterns = failure.catch(write, job.document)
    else
      written, count = false, done
    end
    if written then
      report(env, count, patterns)
    else
      env.app:show_error(count)
    end
  end
  shown = env.app:show_custom_dialog(dialog.TITLE, content)
  env.idle:add_notifier(step)
end

local function convert_in_lua(env, facts)
  local buffer = env.song.selected_sample.sample_buffer
  facts.band_off = flows.NO_BAND
  local sample = env.song.selected_sample
  local work = own_session.new({
    frames = facts.frames, rate = facts.rate, channels = facts.channels, bit_depth = buffer.bit_depth,
    buffer = buffer,
  }, env.clock, {
    folder = env.bundle_path, open = env.open, remove = env.remove,
    title = sample.name ~= "" and sample.name or "Sample", marks = writer.pattern_marks(env.song),
  })
  local opened, err = pcall(function()
    ask(env, facts, own_previewer(env, facts, work), function(choices)
      -- The pictures were the dialog's: the conversion after Convert draws none.
      work:close()
      if choices then
        own_convert_and_write(env, facts, work, choices)
      end
    end)
  end)
  if not opened then
    work:close()
    error(err, 0)
  end
end

function flows.sample_to_automation(env)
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
  if env.platform == "MACINTOSH" then
    local converted, err = failure.catch(convert_in_lua, env, facts)
    if not converted then
      env.app:show_error(err)
    end
    return
  end
  local files = { wav = env.temp_name(".wav"), xml = env.temp_name(".xml"), errors = env.temp_name(".txt") }
  local work
  local in_lua = false
  local opened, err = failure.catch(function()
    local program = converter.program(env.bundle_path, env.platform)
    if env.chmod and env.platform == "LINUX" then
      -- A bundle unpacked without the permissions it was packed with.
      env.chmod(program, 755)
    end
    local run = { program = program, platform = env.platform, execute = env.execute, error_file = files.errors }
    local starts, why = converter.starts(run)
    if not starts then
      in_lua = why
      return
    end
    work = session.new(run, files, env.bundle_path, env.remove, writer.pattern_marks(env.song))
    if not env.song.selected_sample.sample_buffer:save_as(files.wav, "wav") then
      failure.raise(files.wav, "Renoise could not save the sample there")
    end
    -- The session's files go once the dialog is answered or closed.
    ask_and_write(env, facts, work)
  end)
  if opened and not in_lua then
    return
  end
  if work then
    work:close()
  else
    for _, path in pairs(files) do
      env.remove(path)
    end
  end
  if not opened then
    env.app:show_error(err)
    return
  end
  env.app:show_status("Morvelin: converting in Lua, as " .. in_lua)
  local converted, lua_err = failure.catch(convert_in_lua, env, facts)
  if not converted then
    env.app:show_error(lua_err)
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
