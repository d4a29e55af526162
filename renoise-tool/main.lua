-- Morvelin inside Renoise: turns the selected sample, or envelope documents
-- the converter or the window made, into the selected parameter's
-- automation, across the patterns of the sequence.
local flows = require("flows")
local options = require("options")

local prefs = renoise.Document.create("MorvelinPreferences")(options.DEFAULTS)
renoise.tool().preferences = prefs

local function environment()
  return {
    song = renoise.song(),
    app = renoise.app(),
    view_builder = renoise.ViewBuilder,
    constants = renoise.PatternTrackAutomation,
    prefs = prefs,
    platform = os.platform(),
    bundle_path = renoise.tool().bundle_path,
    execute = os.execute,
    temp_name = os.tmpname,
    remove = os.remove,
    exists = io.exists,
    chmod = io.chmod,
    idle = renoise.tool().app_idle_observable,
    clock = os.clock,
    open = io.open,
  }
end

local function sample_to_automation()
  flows.sample_to_automation(environment())
end

local function import_documents()
  flows.import_documents(environment())
end

local function add_entry(name, invoke)
  renoise.tool():add_menu_entry { name = name, invoke = invoke }
end

-- A colon in the name opens a sub-menu: "Morvelin" holds the tool's entries.
add_entry("Sample Editor:Morvelin:Sample to automation...", sample_to_automation)
-- The references list a "Sample List" menu only from API 6.1 on: where this
-- Renoise has none, the sample editor's entry does the same.
pcall(add_entry, "Sample List:Morvelin:Sample to automation...", sample_to_automation)
add_entry("Track Automation:Morvelin:Import envelope documents...", import_documents)
