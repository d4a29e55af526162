-- One "Sample to automation" from the dialog's opening to its end: the
-- sample saved once, the converter run for each preview, and the document
-- of the last run kept, so that writing what the preview showed converts
-- nothing again. Every file it makes is removed by `close`.
local converter = require("converter")
local envelope = require("envelope")

local session = {}
session.__index = session

-- `run`: { program, platform, execute, error_file } as converter.convert
-- takes it; `files`: the temporary paths { wav, xml, errors }, the last
-- being run.error_file; `bundle_path` the
-- tool's folder, where the pictures go (a bitmap view loads them relative
-- to it); `remove` is os.remove; `marks` the patterns the pictures mark
-- (writer.pattern_marks), or "" for none.
function session.new(run, files, bundle_path, remove, marks)
  local folder = bundle_path
  if not folder:match("[/\\]$") then
    folder = folder .. "/"
  end
  return setmetatable({
    run = run, files = files, folder = folder, remove = remove, marks = marks or "", pictures = {}, count = 0,
  }, session)
end

local function key_of(args)
  return table.concat(args, "\n")
end

-- Converts the saved sample with `args`; with `picture`, draws it too.
-- Returns the document's summary (envelope.summary) and the picture's name
-- in the bundle.
function session:convert(args, picture)
  local all = {}
  for k, arg in ipairs(args) do
    all[k] = arg
  end
  local name
  if picture then
    -- A new name for each picture: a bitmap view given the name it shows
    -- already need not read the file again.
    self.count = self.count + 1
    name = string.format("morvelin-preview-%d.bmp", self.count)
    self.pictures[#self.pictures + 1] = self.folder .. name
    all[#all + 1] = "--preview"
    all[#all + 1] = self.folder .. name
    if self.marks ~= "" then
      all[#all + 1] = "--patterns"
      all[#all + 1] = self.marks
    end
  end
  self.last = nil
  converter.convert(self.run, all, self.files.wav, self.files.xml)
  local summary = envelope.summary(self.files.xml)
  self.last = { key = key_of(args) }
  -- The picture before this one is shown no more.
  if picture and #self.pictures > 1 then
    self.remove(self.pictures[#self.pictures - 1])
  end
  return summary, name
end

-- Whether the last conversion was made with `args`.
function session:has(args)
  return self.last ~= nil and self.last.key == key_of(args)
end

-- The document for `args`, parsed: the last one when it was made with them.
function session:document(args)
  if not self:has(args) then
    self:convert(args, false)
  end
  return envelope.read(self.files.xml)
end

-- Removes every file the session made.
function session:close()
  for _, path in pairs(self.files) do
    self.remove(path)
  end
  for _, path in ipairs(self.pictures) do
    self.remove(path)
  end
end

return session
