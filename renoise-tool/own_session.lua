-- "Sample to automation" converted by the tool's own Lua (conversion.lua),
-- where no bundled converter runs. A conversion is a job worked in slices
-- from the idle notifier, so that Renoise keeps answering; the document of
-- the last finished job is kept, so that writing what the preview showed
-- converts nothing again.
local conversion = require("conversion")

local own_session = {}
own_session.__index = own_session

local Job = {}
Job.__index = Job

-- `sound`: { frames, rate, channels, bit_depth, buffer } as
-- conversion.convert takes it; `clock` is os.clock.
function own_session.new(sound, clock)
  return setmetatable({ sound = sound, clock = clock }, own_session)
end

local function key_of(args)
  return table.concat(args, "\n")
end

-- A conversion with `args`: job:step(seconds) works on it for about that
-- long. The job last started goes on where it was when it has the same
-- arguments: Convert pressed while the preview converts waits for the rest.
function own_session:start(args)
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
  job.routine = coroutine.create(function()
    return conversion.convert(self.sound, args, function(done)
      job.done = done
      if self.clock() >= deadline then
        coroutine.yield()
      end
    end)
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
  local ok, result = coroutine.resume(self.routine)
  if not ok then
    self.failed = true
    error(result, 0)
  end
  if coroutine.status(self.routine) == "dead" then
    self.document = result
    self.done = 1
    self.session.last = { key = self.key, document = result }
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

-- Nothing to remove: no file is made.
function own_session.close()
end

return own_session
