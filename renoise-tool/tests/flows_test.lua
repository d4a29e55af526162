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
    remove = os.remove, idle = (standin.observable()),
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
      it("shows the loader's message and what the system needs, and changes nothing, with " .. case[1], function()
        local loader = case[2] and case[2](program)
        if loader then
          fake_converter(loader, case[3])
        end
        local song = standin.song({ lines = { 4 }, sample = { path = folder .. "/sample.wav", frames = 4 } })
        local app = standin.app({ prompt = function() return "Convert" end })
        local env = environment(song, app)
        local count = 0
        env.bundle_path = folder .. "/org.morvelin.Morvelin.xrnx"
        env.execute = os.execute
        env.temp_name = function(extension)
          count = count + 1
          return folder .. "/temp/" .. count .. extension
        end
        flows.sample_to_automation(env)
        assert.are.equal(1, #app.errors)
        if loader then
          assert.are.equal(NEEDS .. loader, app.errors[1])
        else
          -- The shell's own words, which differ between shells, name the program.
          assert.are.equal(NEEDS, app.errors[1]:sub(1, #NEEDS))
          assert.truthy(app.errors[1]:find(program, #NEEDS, true))
        end
        assert.is_nil(standin.lane(song, 1))
        assert.are.same({}, song.log.undo)
        assert.are.same({}, app.statuses)
        assert.are.equal("", assert(io.popen("ls -A '" .. folder .. "/temp'")):read("*a"))
      end)
    end
  end)

  it("says how to make documents elsewhere on macOS, where no converter ships", function()
    local song = standin.song({ lines = { 4 } })
    local app = standin.app({})
    flows.sample_to_automation(environment(song, app, "MACINTOSH"))
    assert.are.same({}, app.errors)
    assert.are.equal(1, #app.prompts)
    assert.are.same({ "Close" }, app.prompts[1].buttons)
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
