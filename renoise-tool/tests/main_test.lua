-- main.lua as Renoise loads it: with the `renoise` global and Renoise's
-- additions to os and io in place.
local standin = require("standin")

local SAMPLE = "Sample Editor:Morvelin:Sample to automation..."
local SAMPLE_LIST = "Sample List:Morvelin:Sample to automation..."
local IMPORT = "Track Automation:Morvelin:Import envelope documents..."

local function names(tool)
  local list = {}
  for name in pairs(tool.entries) do
    list[#list + 1] = name
  end
  table.sort(list)
  return list
end

describe("main.lua", function()
  local saved

  before_each(function()
    saved = { renoise = rawget(_G, "renoise"), platform = os.platform, exists = io.exists, chmod = io.chmod }
    os.platform = function() return "LINUX" end
    io.exists = function() return false end
    io.chmod = function() return true end
  end)

  after_each(function()
    rawset(_G, "renoise", saved.renoise)
    os.platform, io.exists, io.chmod = saved.platform, saved.exists, saved.chmod
  end)

  local function load_main(objects)
    rawset(_G, "renoise", standin.renoise(objects))
    assert(loadfile("main.lua"))()
    return rawget(_G, "renoise").tool()
  end

  local menus = {
    { "the API 6.1", "current", { SAMPLE, SAMPLE_LIST, IMPORT } },
    { "the API 1.0", "first", { SAMPLE, IMPORT } },
  }
  for _, case in ipairs(menus) do
    it("adds its entries to the menus " .. case[1] .. " reference lists, in a Morvelin sub-menu", function()
      local tool = load_main({ api = case[2] })
      local expected = case[3]
      table.sort(expected)
      assert.are.same(expected, names(tool))
    end)
  end

  it("keeps its choices in the tool's preferences", function()
    local tool = load_main({ api = "current" })
    assert.are.equal("wave", tool.preferences.follow.value)
    assert.are.equal(256, tool.preferences.per_line.value)
  end)

  it("imports through the automation editor's entry into the song Renoise gives", function()
    local song = standin.song({ lines = { 4 } })
    local app = standin.app({ file = "" })
    local tool = load_main({ api = "current", song = song, app = app })
    tool.entries[IMPORT]()
    assert.are.same({ { extensions = { "xml" }, title = "Morvelin: Import envelope documents" } }, app.file_prompts)
    assert.are.same({}, app.errors)
  end)
end)

describe("the stand-in's tool", function()
  local tool = standin.tool("first")
  local refusals = {
    { "a menu the reference does not list", "Sample Lists:Morvelin:Entry" },
    { "a menu of a later reference", "Sample List:Morvelin:Entry" },
    { "a name without a menu", "Morvelin" },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1], function()
      assert.has_error(function() tool:add_menu_entry { name = case[2], invoke = function() end } end)
    end)
  end
end)
