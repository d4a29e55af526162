-- The two menu entries' work, given the Renoise objects they use (`env`):
--   song, app, view_builder, constants (renoise.PatternTrackAutomation),
--   prefs, platform, bundle_path, execute, temp_name, remove, chmod.
local converter = require("converter")
local dialog = require("dialog")
local envelope = require("envelope")
local failure = require("failure")
local options = require("options")
local parts = require("parts")
local writer = require("writer")

local flows = {}

local function report(env, count, patterns)
  env.app:show_status(string.format("Morvelin: %d points written into %d pattern%s",
    count, patterns, patterns == 1 and "" or "s"))
end

local function convert_sample(env, choices, temp)
  local song = env.song
  local sample = song.selected_sample
  local buffer = sample.sample_buffer
  local args = options.arguments(choices, {
    lines = song.selected_pattern.number_of_lines,
    bpm = song.transport.bpm,
    lpb = song.transport.lpb,
    frames = buffer.number_of_frames,
  })
  if not buffer:save_as(temp.wav, "wav") then
    failure.raise(temp.wav, "Renoise could not save the sample there")
  end
  local program = converter.program(env.bundle_path, env.platform)
  if env.chmod and env.platform == "LINUX" then
    -- A bundle unpacked without the permissions it was packed with.
    env.chmod(program, 755)
  end
  converter.convert({
    program = program, platform = env.platform, execute = env.execute, error_file = temp.errors,
  }, args, temp.wav, temp.xml)
  local document = envelope.read(temp.xml)
  return writer.write(song, { document }, {
    constants = env.constants, undo_name = "Morvelin: Sample to automation",
  })
end

function flows.sample_to_automation(env)
  if env.platform == "MACINTOSH" then
    dialog.elsewhere(env.app, env.view_builder)
    return
  end
  local ok, err = failure.catch(function()
    writer.parameter(env.song)
    local sample = env.song.selected_sample
    if sample == nil or not sample.sample_buffer.has_sample_data then
      failure.raise("", "the selected sample has no sample data")
    end
  end)
  if not ok then
    env.app:show_error(err)
    return
  end
  local song = env.song
  local choices = dialog.ask(env.app, env.view_builder, env.prefs, {
    lines = song.selected_pattern.number_of_lines,
    bpm = song.transport.bpm,
    lpb = song.transport.lpb,
  })
  if not choices then
    return
  end
  local temp = { wav = env.temp_name(".wav"), xml = env.temp_name(".xml"), errors = env.temp_name(".txt") }
  local converted, count, patterns = failure.catch(convert_sample, env, choices, temp)
  for _, path in pairs(temp) do
    env.remove(path)
  end
  if not converted then
    env.app:show_error(count)
    return
  end
  report(env, count, patterns)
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
