-- Prints the outline of the "Sample to automation" dialog as the tool
-- builds it, laid out from the test stand-in's view tree (not as Renoise
-- draws it), for the documentation:
--
--   lua5.1 renoise-tool/scripts/dialog-outline.lua
local here = arg[0]:match("^(.*)[/\\]scripts[/\\][^/\\]+$") or "."
package.path = here .. "/?.lua;" .. here .. "/tests/?.lua;" .. package.path

local dialog = require("dialog")
local options = require("options")
local standin = require("standin")

local prefs = standin.preferences(options.DEFAULTS)
prefs.more.value = true
local facts = { lines = 64, bpm = 120, lpb = 4, channels = 2, first = 1001, last = 45100 }
local preview = { bitmap = "morvelin-preview-1.bmp", text = "pattern 2 (sequence 1), 64 lines, 16,384 points, Curve" }

local lines = {}
local function out(depth, text)
  lines[#lines + 1] = string.rep("    ", depth) .. text
end

-- One view as it shows on a line; racks are laid out by `draw`.
local function inline(view)
  local p = standin.properties(view)
  if p.kind == "text" then
    return p.text
  elseif p.kind == "popup" then
    return "[" .. p.items[p.value] .. " v]"
  elseif p.kind == "valuebox" then
    return "[" .. tostring(p.value) .. "]"
  elseif p.kind == "checkbox" then
    return p.value and "[x]" or "[ ]"
  elseif p.kind == "button" then
    return "[" .. p.text .. "]"
  elseif p.kind == "row" then
    local words = {}
    for k, child in ipairs(p.children) do
      local word = inline(child)
      local width = standin.properties(child).width
      if type(width) == "number" and k < #p.children then
        word = word .. string.rep(" ", math.max(1, math.floor(width / 6) - #word))
      end
      words[k] = word
    end
    return table.concat(words, " ")
  end
  return nil
end

local function draw(view, depth)
  local p = standin.properties(view)
  if p.kind == "column" then
    -- A column shown only with "More choices" is indented.
    local inner = depth + ((p.visible ~= nil) and 1 or 0)
    for _, child in ipairs(p.children) do
      draw(child, inner)
    end
  elseif p.kind == "bitmap" then
    out(depth, "+" .. string.rep("-", 50) .. "+")
    out(depth, "|" .. string.rep(" ", 14) .. "the preview picture" .. string.rep(" ", 17) .. "|")
    out(depth, "+" .. string.rep("-", 50) .. "+")
  else
    out(depth, inline(view))
  end
end

local app = standin.app({})
dialog.open(app, standin.view_builder, prefs, facts, preview, function() end)
draw(app.dialogs[1].content, 0)
io.write(table.concat(lines, "\n"), "\n")
