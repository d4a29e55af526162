-- "Sample to automation" converted by the tool's own Lua (conversion.lua),
-- where no bundled converter runs. A conversion is a job worked in slices
-- from the idle notifier, so that Renoise keeps answering; the document of
-- the last finished job is kept, so that writing what the preview showed
-- converts nothing again. A preview's job draws its picture too, in the
-- same slices, into the tool's folder as session.lua does: a new name for
-- each, the one before removed, all removed by `close`.
local conversion = require("conversion")
local failure = require("failure")
local picture = require("picture")

local own_session = {}
own_session.__index = own_session

local Job = {}
Job.__index = Job

-- `sound`: { frames, rate, channels, bit_depth, buffer } as
-- conversion.convert takes it; `clock` is os.clock. `pictures`, where the
-- previews are drawn: { folder = the tool's bundle path, open = io.open,
-- remove = os.remove, title = the sample's name, marks = the patterns
-- (writer.pattern_marks) }.
function own_session.new(sound, clock, pictures)
  local self = setmetatable({ sound = sound, clock = clock, drawn = {}, count = 0 }, own_session)
  if pictures then
    self.pictures = pictures
    self.folder = pictures.folder:match("[/\\]$") and pictures.folder or pictures.folder .. "/"
    self.patterns = picture.patterns(pictures.marks)
  end
  return self
end

-- Writes a picture's bytes under a new name (a bitmap view given the name
-- it shows already need not read the file again), removes the one before,
-- and returns the name in the tool's folder.
function own_session:keep(bytes)
  self.count = self.count + 1
  local name = string.format("morvelin-preview-%d.bmp", self.count)
  local path = self.folder .. name
  local file, why = self.pictures.open(path, "wb")
  if not file then
    failure.raise(path, "the preview cannot be written: " .. tostring(why))
  end
  self.drawn[#self.drawn + 1] = path
  local written, err = file:write(bytes)
  file:close()
  if not written then
    failure.raise(path, "the preview cannot be written: " .. tostring(err))
  end
  if #self.drawn > 1 then
    self.pictures.remove(self.drawn[#self.drawn - 1])
  end
  return name
end

-- The picture of a plot with nothing in it yet, for the dialog to show
-- before the first preview is drawn: its name, or nil after `close`.
function own_session:blank(args)
  if not self.pictures or self.closed then
    return nil
  end
  local document = { play_mode = "Curve", length = 255, times = {}, values = {} }
  return self:keep(picture.bmp(document, { title = self.pictures.title, caption = picture.caption(args) }))
end

local function key_of(args)
  return table.concat(args, "\n")
end

-- A conversion with `args`: job:step(seconds) works on it for about that
-- long. The job last started goes on where it was when it has the same
-- arguments: Convert pressed while the preview converts waits for the rest.
-- With `draw`, the job draws the preview's picture once it has converted;
-- job.picture is then its name.
function own_session:start(args, draw)
  local running = self.running
  if running and running.key == key_of(args) and not running.failed then
    return running
  end
  local job = setmetatable({ session = self, key = key_of(args), done = 0 }, Job)
  self.running = job
  local deadline = 0
  job.deadline = function(seconds)
    deadline = self.clock() + seconds
  end
  local function pause()
    if self.clock() >= deadline then
      coroutine.yield()
    end
  end
  job.routine = coroutine.create(function()
    local source = draw and self.pictures and picture.source() or nil
    local document = conversion.convert(self.sound, args, function(done)
      job.done = done
      pause()
    end, source)
    if not source or self.closed then
      return document
    end
    local bytes = picture.bmp(document, {
      title = self.pictures.title, caption = picture.caption(args), lpb = conversion.settings(args).lpb,
      source = source, patterns = self.patterns, marks = picture.marks(args),
    }, pause)
    if self.closed then
      return document
    end
    return document, self:keep(bytes)
  end)
  return job
end

-- Works on the job for about `seconds`. Returns true once it is complete;
-- raises the conversion's error.
function Job:step(seconds)
  if self.document then
    return true
  end
  self.deadline(seconds)
  local ok, result, name = coroutine.resume(self.routine)
  if not ok then
    self.failed = true
    error(result, 0)
  end
  if coroutine.status(self.routine) == "dead" then
    self.document, self.picture = result, name
    self.done = 1
    self.session.last = { key = self.key, document = result, picture = name }
    return true
  end
  return false
end

-- The share of the job done, from 0 to 1.
function Job:progress()
  return self.done
end

-- What a preview tells of a document (envelope.summary's fields).
function own_session.summary(document)
  return { play_mode = document.play_mode, length = document.length, count = #document.times }
end

-- Whether the last finished job was made with `args`.
function own_session:has(args)
  return self.last ~= nil and self.last.key == key_of(args)
end

-- The document for `args`, converted at once where the last job was made
-- with other arguments.
function own_session:document(args)
  if not self:has(args) then
    local job = self:start(args)
    while not job:step(math.huge) do
    end
  end
  return self.last.document
end

-- The picture of the last finished job, if it drew one.
function own_session:picture()
  return self.last and self.last.picture
end

-- Removes every picture the session drew; a job still running draws none.
function own_session:close()
  self.closed = true
  for _, path in ipairs(self.drawn) do
    self.pictures.remove(path)
  end
end

return own_session
