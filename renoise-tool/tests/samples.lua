-- Samples for the tests and benchmarks: 16-bit codes from a function of the
-- channel and the time, written as a WAV file for the converter and kept as
-- the -1 to 1 values Renoise's sample_data gives for the stand-in.
local samples = {}

local function le(value, bytes)
  local out = {}
  for k = 1, bytes do
    out[k] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(out)
end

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

return samples
