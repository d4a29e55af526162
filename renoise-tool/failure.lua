-- The tool's one error type: which file (or what) failed, and why. Raised
-- with error() and caught where a menu entry shows it.
local failure = {}

local Failure = {}
Failure.__index = Failure
Failure.__tostring = function(self)
  if self.file and self.file ~= "" then
    return self.file .. ": " .. self.reason
  end
  return self.reason
end

function failure.new(file, reason)
  return setmetatable({ file = file, reason = reason }, Failure)
end

function failure.raise(file, reason)
  error(failure.new(file, reason), 0)
end

function failure.is(value)
  return getmetatable(value) == Failure
end

-- Runs fn(...); returns true and its results, or false and the failure's
-- text. An error that is not a failure is a fault of the tool itself: its
-- text and traceback are kept, so a report can name the line.
function failure.catch(fn, ...)
  local args = { n = select("#", ...), ... }
  local results
  local ok, err = xpcall(function()
    results = { fn(unpack(args, 1, args.n)) }
  end, function(e)
    if failure.is(e) then
      return e
    end
    return debug.traceback(tostring(e), 2)
  end)
  if ok then
    return true, unpack(results)
  end
  return false, tostring(err)
end

return failure
