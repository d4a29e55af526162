-- Lua 5.1, as Renoise runs it (LuaJIT), with Renoise's own globals and the
-- functions it adds to os and io.
std = "lua51"
max_line_length = 120
read_globals = {
  "renoise",
  os = { fields = { "platform", "tmpname" } },
  io = { fields = { "exists", "chmod" } },
}
files["tests/"] = { std = "+busted" }
-- main.lua's test puts Renoise's additions to os and io in place.
files["tests/main_test.lua"] = {
  globals = { os = { fields = { "platform" } }, io = { fields = { "exists", "chmod" } } },
}
