local converter = require("converter")

-- Runs a command line through sh as os.execute does and returns what the
-- words arrive as, one a line.
local function words_through_sh(words)
  local out = os.tmpname()
  local err = os.tmpname()
  local line = converter.command_line("printf", { "%s\\n", unpack(words) }, err, "LINUX")
  line = line:gsub(" >/dev/null$", " >'" .. out .. "'")
  local status = os.execute(line)
  local file = assert(io.open(out, "rb"))
  local text = file:read("*a")
  file:close()
  os.remove(out)
  os.remove(err)
  return status, text
end

describe("converter.command_line", function()
  it("passes names with quotes, spaces, $ and ` through sh unchanged", function()
    local names = { "/tmp/it's a \"test\".wav", "$(touch /tmp/x) `id` ;|&", "-o", "ünïcode 名前.xml", "" }
    local status, text = words_through_sh(names)
    assert.is_true(status == 0 or status == true)
    assert.are.equal(table.concat(names, "\n") .. "\n", text)
  end)

  it("quotes every word for cmd.exe and keeps them whole inside one pair of quotes", function()
    assert.are.equal('""C:\\Tools\\bin\\morvelin-convert.exe" "--lines" "64" "C:\\Temp\\a b.wav"'
      .. ' 2>"C:\\Temp\\e.txt" <NUL >NUL"',
      converter.command_line("C:\\Tools\\bin\\morvelin-convert.exe", { "--lines", "64", "C:\\Temp\\a b.wav" },
        "C:\\Temp\\e.txt", "WINDOWS"))
  end)

  it("refuses for cmd.exe a name it would expand or cut", function()
    for _, name in ipairs({ "C:\\%PATH%\\a.wav", 'C:\\a"b.wav', "C:\\a\nb.wav" }) do
      local ok, err = pcall(converter.command_line, "c.exe", { name }, "e.txt", "WINDOWS")
      assert.is_false(ok)
      assert.truthy(tostring(err):find("cannot pass through the Windows command line", 1, true))
    end
  end)
end)

describe("converter.program", function()
  it("runs the converter of the bundle for the platform", function()
    assert.are.equal("/home/u/Tools/org.morvelin.Morvelin.xrnx/bin/linux/morvelin-convert",
      converter.program("/home/u/Tools/org.morvelin.Morvelin.xrnx", "LINUX"))
    assert.are.equal("C:\\Tools\\m.xrnx\\bin\\windows\\morvelin-convert.exe",
      converter.program("C:\\Tools\\m.xrnx\\", "WINDOWS"))
  end)

  it("has none for macOS", function()
    local ok, err = pcall(converter.program, "/Tools/m.xrnx/", "MACINTOSH")
    assert.is_false(ok)
    assert.truthy(tostring(err):find("no converter for this system (MACINTOSH)", 1, true))
  end)
end)

describe("converter.convert", function()
  it("shows the first line the converter wrote on standard error when it fails", function()
    local errors = os.tmpname()
    local file = assert(io.open(errors, "wb"))
    file:write("morvelin-convert: in.wav: not a sound file it can read\nUsage: morvelin-convert\n")
    file:close()
    local ran
    local ok, err = pcall(converter.convert, {
      program = "/bin/m", platform = "LINUX", error_file = errors,
      execute = function(line) ran = line; return 256 end,
    }, { "--decode" }, "/t/in.wav", "/t/out.xml")
    os.remove(errors)
    assert.is_false(ok)
    assert.are.equal("morvelin-convert: in.wav: not a sound file it can read", tostring(err))
    assert.are.equal("'/bin/m' '--decode' '-q' '-o' '/t/out.xml' '--' '/t/in.wav' 2>'" .. errors
      .. "' </dev/null >/dev/null", ran)
  end)

  it("says the converter could not be run when it wrote nothing", function()
    local ok, err = pcall(converter.convert, {
      program = "/bin/m", platform = "LINUX", error_file = "/nonexistent/e.txt",
      execute = function() return 1 * 256 end,
    }, {}, "in.wav", "out.xml")
    assert.is_false(ok)
    assert.are.equal("/bin/m: the converter could not be run (status 256)", tostring(err))
  end)
end)
