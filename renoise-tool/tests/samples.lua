-- Samples for the tests and benchmarks: 16-bit codes from a function of the
-- channel and the time, written as a WAV file for the converter and kept as
-- the -1 to 1 values Renoise's sample_data gives for the stand-in.
local samples = {}

-- `value` as `bytes` bytes, the lowest first, as RIFF holds numbers.
function samples.le(value, bytes)
  local out = {}
  for k = 1, bytes do
    out[k] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(out)
end

local le = samples.le

-- Writes `frames` frames at `rate` of `channels` channels, channel c at
-- time t being wave(c, t) from -1 to 1, to the WAV file `path`. Returns the
-- stand-in's sample: { path, frames, rate, channels, bit_depth, samples }.
function samples.write(path, rate, frames, channels, wave)
  local values = {}
  for c = 1, channels do
    values[c] = {}
  end
  local chunks, bytes = {}, {}
  for i = 1, frames do
    for c = 1, channels do
      local x = math.max(-1, math.min(1, wave(c, (i - 1) / rate)))
      local code = math.floor(x * 32767 + 0.5)
      values[c][i] = code / 32768
      bytes[#bytes + 1] = le(code % 65536, 2)
    end
    if #bytes >= 8192 then
      chunks[#chunks + 1] = table.concat(bytes)
      bytes = {}
    end
  end
  chunks[#chunks + 1] = table.concat(bytes)
  local data = table.concat(chunks)
  local file = assert(io.open(path, "wb"))
  file:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(channels, 2), le(rate, 4),
    le(rate * 2 * channels, 4), le(2 * channels, 2), le(16, 2), "data", le(#data, 4), data)
  file:close()
  return { path = path, frames = frames, rate = rate, channels = channels, bit_depth = 16, samples = values }
end

-- A word for the shell, quoted.
function samples.shell_word(word)
  return "'" .. word:gsub("'", "'\\''") .. "'"
end

-- Runs the words as one command; the test fails when the command does.
function samples.run(...)
  local words = {}
  for k, word in ipairs({ ... }) do
    words[k] = samples.shell_word(word)
  end
  local status = os.execute(table.concat(words, " "))
  assert(status == 0 or status == true, "failed: " .. table.concat(words, " "))
end

-- The whole of a file.
function samples.read(path)
  local file = assert(io.open(path, "rb"))
  local bytes = file:read("*a")
  file:close()
  return bytes
end

-- The tests' sound, channel `channel` at `t` seconds: on channel 1 a
-- 220 Hz tone in bursts, loud for a quarter second and soft for the next;
-- on channel 2 a 150 Hz tone swelling and fading once a second.
function samples.bursts_and_swell(channel, t)
  if channel == 1 then
    local loud = (t * 2) % 1 < 0.5
    return (loud and 0.85 or 0.1) * math.sin(2 * math.pi * 220 * t)
  end
  local swell = math.sin(math.pi * t) ^ 2
  return (0.1 + 0.8 * swell) * math.sin(2 * math.pi * 150 * t)
end

return samples
