-- Runs the converter that ships in the tool, through the shell os.execute
-- uses: sh on Linux, cmd.exe on Windows.
local failure = require("failure")

local converter = {}

-- The converter inside the bundle for `platform` (os.platform()'s word).
function converter.program(bundle_path, platform)
  local folder = bundle_path
  if not folder:match("[/\\]$") then
    folder = folder .. "/"
  end
  if platform == "LINUX" then
    return folder .. "bin/linux/morvelin-convert"
  elseif platform == "WINDOWS" then
    return (folder .. "bin/windows/morvelin-convert.exe"):gsub("/", "\\")
  end
  failure.raise("", "there is no converter for this system (" .. tostring(platform) .. ") yet")
end

-- One word for sh: in single quotes, a quote as '\''.
local function sh_quote(word)
  return "'" .. word:gsub("'", "'\\''") .. "'"
end

-- One word for cmd.exe: in double quotes. cmd expands %NAME% even there and
-- no quoting stops it, and a double quote cannot be quoted at all: such
-- names (never the tool's own) are refused.
local function cmd_quote(word)
  if word:find('[%%"\r\n]') then
    failure.raise(word, 'this name holds "%", a double quote or a line break,'
      .. " which cannot pass through the Windows command line")
  end
  return '"' .. word .. '"'
end

-- The command line that runs `program` with `args`, reading nothing and
-- writing its standard error to `error_file`.
function converter.command_line(program, args, error_file, platform)
  local quote = platform == "WINDOWS" and cmd_quote or sh_quote
  local words = { quote(program) }
  for _, arg in ipairs(args) do
    words[#words + 1] = quote(arg)
  end
  local line = table.concat(words, " ") .. " 2>" .. quote(error_file)
  if platform == "WINDOWS" then
    line = line .. " <NUL >NUL"
    -- cmd /c drops the first and the last quote of a line that begins with
    -- one: a pair around the whole keeps the words' own quotes.
    return '"' .. line .. '"'
  end
  return line .. " </dev/null >/dev/null"
end

-- What the Linux converter and the libraries beside it need of the system;
-- the bundle's build checks that none of them asks for a newer glibc.
local LINUX_NEEDS = "64-bit Linux (x86-64) with glibc 2.35 or later"

local function succeeded(status)
  -- Lua 5.1 and LuaJIT give system()'s number, Lua 5.2 on true or nil.
  return status == 0 or status == true
end

-- Whether the program never started: the loader wrote `message` (a library
-- or a glibc symbol version missing), or sh could not run it (127, 126).
-- The converter's own failures end with 1 or 2.
local function never_started(status, message)
  local code = type(status) == "number" and math.floor(status / 256) or nil
  return code == 126 or code == 127
    or (message ~= nil and (message:find("error while loading shared libraries", 1, true) ~= nil
      or message:find("version [`'][^`']+' not found") ~= nil))
end

local function first_line(path)
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a") or ""
  file:close()
  return text:match("^%s*([^\r\n]+)")
end

-- Whether the converter starts on this system: false and why only where
-- it never started (see never_started), when the tool converts in Lua
-- instead. Any other failure is left for the conversion to report.
function converter.starts(run)
  local status = run.execute(converter.command_line(run.program, { "--version" }, run.error_file, run.platform))
  if succeeded(status) then
    return true
  end
  local message = first_line(run.error_file)
  if run.platform == "LINUX" and never_started(status, message) then
    return false, "the converter cannot start on this system (it needs " .. LINUX_NEEDS .. "): "
      .. (message or "status " .. tostring(status))
  end
  return true
end

-- Converts `input` into the document `output` with `args` (from
-- options.arguments). `run` is the environment: { program, platform,
-- execute = os.execute, error_file }.
function converter.convert(run, args, input, output)
  local all = {}
  for _, arg in ipairs(args) do
    all[#all + 1] = arg
  end
  for _, arg in ipairs({ "-q", "-o", output, "--", input }) do
    all[#all + 1] = arg
  end
  local line = converter.command_line(run.program, all, run.error_file, run.platform)
  local status = run.execute(line)
  if not succeeded(status) then
    local message = first_line(run.error_file)
    if run.platform == "LINUX" and never_started(status, message) then
      failure.raise("", "the converter cannot start on this system (it needs " .. LINUX_NEEDS .. "): "
        .. (message or "status " .. tostring(status)))
    end
    if message then
      failure.raise("", message)
    end
    failure.raise(run.program, "the converter could not be run (status " .. tostring(status) .. ")")
  end
end

return converter
