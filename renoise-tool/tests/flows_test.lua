-- The menu entries' work that needs no converter: importing documents, and
-- what the sample entry does before it would run one.
local flows = require("flows")
local options = require("options")
local standin = require("standin")

local DOCUMENT = table.concat({
  '<?xml version="1.0" encoding="UTF-8"?>',
  '<Envelope doc_version="0">',
  "  <PlayMode>Linear</PlayMode>",
  "  <Length>511</Length>",
  "  <ValueQuantum>0</ValueQuantum>",
  "  <Polarity>Unipolar</Polarity>",
  "  <Points>",
  "    <Point>0,0.25</Point>",
  "    <Point>384,1</Point>",
  "  </Points>",
  "</Envelope>",
  "",
}, "\n")

local function environment(song, app, platform)
  return {
    song = song, app = app, view_builder = standin.view_builder, constants = song.constants,
    prefs = standin.preferences(options.DEFAULTS), platform = platform or "LINUX",
    bundle_path = "/nowhere/org.morvelin.Morvelin.xrnx", exists = standin.io_exists,
    execute = function() error("no converter runs here") end,
    temp_name = function() error("no temporary file is needed here") end,
    remove = os.remove, idle = (standin.observable()), clock = os.clock,
  }
end

describe("flows.import_documents", function()
  local path

  before_each(function()
    path = os.tmpname()
    local file = assert(io.open(path, "wb"))
    file:write(DOCUMENT)
    file:close()
  end)

  after_each(function()
    os.remove(path)
  end)

  for _, api in ipairs({ "first", "current" }) do
    it("writes the chosen document into the selected parameter's lane with the " .. api .. " API", function()
      local song = standin.song({ lines = { 4 }, api = api })
      local app = standin.app({ file = path })
      flows.import_documents(environment(song, app))
      assert.are.same({}, app.errors)
      assert.are.same({ { 1, 0.25 }, { 2.5, 1 } }, standin.lane_points(song, 1))
      assert.are.equal(2, standin.lane(song, 1).playmode)
      assert.are.same({ "Morvelin: 2 points written into 1 pattern" }, app.statuses)
      assert.are.same({ { extensions = { "xml" }, title = "Morvelin: Import envelope documents" } },
        app.file_prompts)
    end)
  end

  local nothing = {
    { "when the file prompt is cancelled", { lines = { 4 } }, "", {} },
    { "but the error when no parameter is selected", { lines = { 4 }, parameter = false }, nil,
      { "no parameter is selected in the automation editor: select the one to automate" } },
  }
  for _, case in ipairs(nothing) do
    it("changes nothing and shows nothing " .. case[1], function()
      local song = standin.song(case[2])
      local app = standin.app({ file = case[3] or path })
      flows.import_documents(environment(song, app))
      assert.are.same(case[4], app.errors)
      assert.are.same({}, app.statuses)
      assert.is_nil(standin.lane(song, 1))
    end)
  end
end)

describe("flows.sample_to_automation", function()
  local refusals = {
    { "no parameter is selected", { lines = { 4 }, parameter = false, sample = { path = "", frames = 1 } },
      "no parameter is selected in the automation editor: select the one to automate" },
    { "the selected instrument has no sample", { lines = { 4 } }, "the selected sample has no sample data" },
  }
  for _, case in ipairs(refusals) do
    it("shows an error before asking anything when " .. case[1], function()
      local song = standin.song(case[2])
      local app = standin.app({})
      flows.sample_to_automation(environment(song, app))
      app.respond()
      assert.are.same({ case[3] }, app.errors)
      assert.are.same({}, app.prompts)
    end)
  end

  describe("when the bundle's converter cannot start", function()
    local folder, program

    local function sh(line)
      local status = os.execute(line)
      assert(status == 0 or status == true, "failed: " .. line)
    end

    before_each(function()
      folder = assert(io.popen("mktemp -d")):read("*l")
      program = folder .. "/org.morvelin.Morvelin.xrnx/bin/linux/morvelin-convert"
      sh("mkdir -p '" .. folder .. "/org.morvelin.Morvelin.xrnx/bin/linux' '" .. folder .. "/temp'")
      local sample = assert(io.open(folder .. "/sample.wav", "wb"))
      sample:write("RIFF")
      sample:close()
    end)

    after_each(function()
      sh("rm -rf '" .. folder .. "'")
    end)

    -- A stand-in for the converter that fails as the loader does: its
    -- message on standard error, and its exit status.
    local function fake_converter(message, status)
      local file = assert(io.open(program, "wb"))
      file:write("#!/bin/sh\ncat >&2 <<'EOF'\n", message, "\nEOF\nexit ", status, "\n")
      file:close()
      sh("chmod +x '" .. program .. "'")
    end

    local NEEDS = "the converter cannot start on this system"
      .. " (it needs 64-bit Linux (x86-64) with glibc 2.35 or later): "
    local cases = {
      { "too old a glibc", function(p)
        return p .. ": /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.36' not found (required by " .. p .. ")"
      end, 1 },
      { "a library missing", function(p)
        return p .. ": error while loading shared libraries: libsndfile.so.1: cannot open shared object file:"
          .. " No such file or directory"
      end, 127 },
      { "no converter at all", nil, nil },
    }
    for _, case in ipairs(cases) do
      it("converts in Lua and says why, with " .. case[1], function()
        local loader = case[2] and case[2](program)
        if loader then
          fake_converter(loader, case[3])
        end
        local song = standin.song({ lines = { 4 }, sample = { path = folder .. "/sample.wav", frames = 4,
          samples = { { 0, 0, 0, 0 } } } })
        local app = standin.app({ prompt = function() return "Convert" end })
        local env = environment(song, app)
        local count = 0
        env.bundle_path = folder .. "/org.morvelin.Morvelin.xrnx"
        env.execute = os.execute
        env.temp_name = function(extension)
          count = count + 1
          return folder .. "/temp/" .. count .. extension
        end
        local bang
        env.idle, bang = standin.observable()
        flows.sample_to_automation(env)
        app.respond()
        while bang() > 0 do
        end
        assert.are.same({}, app.errors)
        local why = "Morvelin: converting in Lua, as " .. NEEDS
        if loader then
          assert.are.equal(why .. loader, app.statuses[1])
        else
          -- The shell's own words, which differ between shells, name the program.
          assert.are.equal(why, app.statuses[1]:sub(1, #why))
          assert.truthy(app.statuses[1]:find(program, #why, true))
        end
        -- Four frames of silence at 120 BPM: one point, silence's value.
        local points = standin.lane_points(song, 1)
        assert.are.equal(1, #points)
        assert.are.equal(1, points[1][1])
        assert.is_true(math.abs(points[1][2] - 32768 / 65535) < 1e-7)
        assert.are.equal("Morvelin: 1 points written into 1 pattern", app.statuses[#app.statuses])
        assert.are.equal("", assert(io.popen("ls -A '" .. folder .. "/temp'")):read("*a"))
      end)
    end
  end)

  describe("on macOS, where no converter ships", function()
    -- A rising ramp of 64 frames, one point each over a pattern of 1/4 line.
    local function song_and_app(answer)
      local ramp = {}
      for frame = 1, 64 do
        ramp[frame] = (frame - 1) / 64
      end
      local song = standin.song({ lines = { 4 }, sample = { frames = 64, rate = 64, samples = { ramp } } })
      return song, standin.app({ prompt = function() return answer end })
    end

    -- A clock that moves a second each time it is read: every slice of the
    -- conversion ends at its first chance.
    local function environment_here(song, app)
      local env = environment(song, app, "MACINTOSH")
      -- The pictures' files, kept here by path: the bytes, or false once
      -- removed.
      env.files = {}
      env.open = function(path, mode)
        assert(mode == "wb")
        return { write = function(_, bytes) env.files[path] = bytes return true end, close = function() end }
      end
      env.remove = function(path)
        env.files[path] = false
      end
      local now = 0
      env.clock = function()
        now = now + 1
        return now
      end
      local bang
      env.idle, bang = standin.observable()
      env.prefs.length.value = "lines"
      env.prefs.length_lines.value = 1
      env.prefs.per_line.value = 64
      return env, bang
    end

    it("converts in slices from the idle notifier, shows how far it is, and writes at the end", function()
      local song, app = song_and_app("Convert")
      local env, bang = environment_here(song, app)
      flows.sample_to_automation(env)
      app.respond()
      assert.are.same({}, app.statuses)
      local slices = 0
      while bang() > 0 do
        slices = slices + 1
        if not app.statuses[#app.statuses]:find("written") then
          assert.is_nil(standin.lane(song, 1))
        end
      end
      assert.is_true(slices > 1)
      assert.are.same({}, app.errors)
      assert.is_true(#app.statuses > 1)
      for k = 1, #app.statuses - 2 do
        assert.truthy(app.statuses[k]:match("^Morvelin: converting, %d+%%$"))
      end
      assert.are.equal("Morvelin: writing the automation", app.statuses[#app.statuses - 1])
      assert.are.equal("Morvelin: 64 points written into 1 pattern", app.statuses[#app.statuses])
      local points = standin.lane_points(song, 1)
      assert.are.equal(64, #points)
      -- 64 points a line, 4/256 line apart; a 16-bit sample's value
      -- (code + 32768) / 65535, as a float.
      assert.are.equal(1 + 252 / 256, points[64][1])
      assert.is_true(math.abs(points[64][2] - 65024 / 65535) < 1e-7)
      assert.are.equal(1, points[1][1])
      assert.is_true(math.abs(points[1][2] - 32768 / 65535) < 1e-7)
      assert.is_false(app.dialogs[2].open)
    end)

    for _, how in ipairs({ "presses Cancel", "closes the progress dialog" }) do
      it("writes nothing when the user " .. how, function()
        local song, app = song_and_app("Convert")
        local env, bang = environment_here(song, app)
        flows.sample_to_automation(env)
        app.respond()
        bang()
        if how == "presses Cancel" then
          standin.press(app.dialogs[2].content, "Cancel")
        else
          app.close_dialogs()
        end
        while bang() > 0 do
        end
        assert.is_nil(standin.lane(song, 1))
        assert.are.same({}, song.log.undo)
        assert.are.equal("Morvelin: cancelled; nothing was written", app.statuses[#app.statuses])
        assert.is_false(app.dialogs[2].open)
      end)
    end

    it("goes on with the preview's conversion when Convert is pressed while it runs", function()
      local wave = {}
      for frame = 1, 20000 do
        wave[frame] = (frame % 100) / 100
      end
      local bang
      local song = standin.song({ lines = { 4 }, sample = { frames = 20000, rate = 20000, samples = { wave } } })
      local app = standin.app({ prompt = function(_, content)
        -- Three slices of the preview, 4,096 frames each; reading the
        -- frames is nine tenths of the progress: 0.9 x 12,288 / 20,000.
        for _ = 1, 3 do
          bang()
        end
        assert.are.equal("Preview: converting, 55%", standin.find(content, "figures").text)
        return "Convert"
      end })
      local env
      env, bang = environment_here(song, app)
      flows.sample_to_automation(env)
      app.respond()
      while bang() > 0 do
      end
      assert.are.same({}, app.errors)
      -- The fourth slice: 0.9 x 16,384 / 20,000.
      assert.are.equal("Morvelin: converting, 73%", app.statuses[1])
      assert.are.equal("Morvelin: 64 points written into 1 pattern", app.statuses[#app.statuses])
    end)

    it("shows each preview's picture, drawn in slices, and removes them all when the dialog closes", function()
      local bang, env
      local shown = {}
      local song = song_and_app("Cancel")
      local app = standin.app({ prompt = function(_, content)
        local view = standin.find(content, "preview")
        shown[1] = view.bitmap
        local slices = 0
        while not standin.find(content, "figures").text:find("point") do
          bang()
          slices = slices + 1
        end
        shown[2] = view.bitmap
        assert.is_true(slices > 2)
        -- The empty plot gave way to the preview, a whole 1000 x 400 BMP.
        local folder = "/nowhere/org.morvelin.Morvelin.xrnx/"
        assert.is_false(env.files[folder .. shown[1]])
        local bmp = env.files[folder .. (shown[2] or "")]
        assert.are.equal(1200054, bmp and #bmp)
        assert.are.equal("BM", bmp:sub(1, 2))
        return "Cancel"
      end })
      env, bang = environment_here(song, app)
      flows.sample_to_automation(env)
      app.respond()
      assert.are.same({}, app.errors)
      local folder = "/nowhere/org.morvelin.Morvelin.xrnx/"
      assert.are.same({ "morvelin-preview-1.bmp", "morvelin-preview-2.bmp" }, shown)
      assert.are.same({ [folder .. shown[1]] = false, [folder .. shown[2]] = false }, env.files)
    end)

    it("greys the band out and says why, and converts without it", function()
      local song, app = song_and_app("Cancel")
      local env = environment_here(song, app)
      env.prefs.band.value = "kick"
      flows.sample_to_automation(env)
      app.respond()
      local band = standin.find(app.dialogs[1].content, "band")
      assert.is_false(band.active)
      assert.are.equal(1, band.value)
      assert.truthy(table.concat(standin.texts(app.dialogs[1].content), "\n"):find(flows.NO_BAND, 1, true))
    end)

    it("keeps the band chosen for the converter's path when it converts in Lua", function()
      local song, app = song_and_app("Convert")
      local env, bang = environment_here(song, app)
      env.prefs.band.value = "kick"
      flows.sample_to_automation(env)
      app.respond()
      while bang() > 0 do
      end
      assert.are.same({}, app.errors)
      assert.are.equal(64, #standin.lane_points(song, 1))
      assert.are.equal("kick", env.prefs.band.value)
    end)
  end)
end)

describe("the stand-in's file prompt", function()
  local app = standin.app({})
  local refusals = {
    { "a wildcard pattern", { "*.xml" } },
    { "an extension with its dot", { ".xml" } },
    { "no extension at all", {} },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. ", as the reference writes extensions otherwise", function()
      assert.has_error(function() app:prompt_for_filename_to_read(case[2], "title") end)
    end)
  end
end)
