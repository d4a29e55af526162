-- The conversion in Lua, for where no bundled converter runs: the same
-- arguments (options.arguments) and the same document as the converter
-- makes, from the frames Renoise holds (sample_data gives -1 to 1). The
-- stages and their order are the converter's: the part, the level (peak or
-- RMS over a centred window, smoothed, in dB), the fit to the points,
-- normalize, gate, range, reduce. The fit is a windowed-sinc low-pass where
-- the converter uses libsoxr: its values may differ a little
-- (docs/renoise-tool.md), its times never. The band filter is not done
-- here: it would take minutes.
local decimal = require("decimal")
local failure = require("failure")

local conversion = {}

local UNITS = 256
local BLOCK = 4096

-- A number of the command line: digits with an optional sign, fraction and
-- exponent, read without the C library (whose strtod follows the locale).
local function number_of(text, name)
  local sign, body, exponent = tostring(text):match("^([-]?)([%d.]+)[eE]?([-+]?%d*)$")
  local value = body and decimal.parse(body)
  if not value then
    failure.raise("", string.format("%s: %q is not a number", name, tostring(text)))
  end
  if exponent ~= "" then
    value = value * 10 ^ tonumber(exponent)
  end
  return sign == "-" and -value or value
end

local function pair_of(text, name)
  local first, second = tostring(text):match("^([^:]+):?(.*)$")
  local a = number_of(first, name)
  return a, second ~= "" and number_of(second, name) or a
end

-- The arguments options.arguments makes, as settings. Anything else is
-- refused: the tool never asks for it.
function conversion.settings(args)
  local s = { lpb = 4, per_line = UNITS, window_ms = 10, attack_ms = 0, release_ms = 0, hold_ms = 0 }
  local takes_value = {
    ["--channel"] = "channel", ["--start"] = "start", ["--end"] = "finish", ["--points"] = "points",
    ["--lines"] = "lines", ["--tempo"] = "tempo", ["--lpb"] = "lpb", ["--per-line"] = "per_line",
    ["--window"] = "window_ms", ["--attack"] = "attack_ms", ["--release"] = "release_ms",
    ["--hold"] = "hold_ms", ["--db"] = "db", ["--reduce"] = "reduce",
  }
  local k = 1
  while k <= #args do
    local word = args[k]
    local value = args[k + 1]
    if takes_value[word] then
      s[takes_value[word]] = number_of(value, word)
      k = k + 2
    elseif word == "--follow" or word == "--link" or word == "--line-value" then
      s[word:sub(3):gsub("-", "_")] = value
      k = k + 2
    elseif word == "--gate-floor" then
      s.gate_floor = number_of(value, word)
      k = k + 2
    elseif word == "--gate" then
      s.gate_open, s.gate_close = pair_of(value, word)
      k = k + 2
    elseif word == "--range" then
      s.range_low, s.range_high = pair_of(value, word)
      k = k + 2
    elseif word == "--play-mode" then
      s.play_mode = value:sub(1, 1):upper() .. value:sub(2)
      k = k + 2
    elseif word == "--band" then
      failure.raise("", "the band filter is done only by the bundled converter")
    elseif word == "--decode" or word == "--normalize" or word == "--invert" then
      s[word:sub(3)] = true
      k = k + 1
    else
      failure.raise("", "the conversion in Lua does not know " .. tostring(word))
    end
  end
  return s
end

-- What each point keeps of its stretch of the level (settings as
-- conversion.settings gives them): "fit", "peak" or "mean". A level at few
-- points a line keeps each point's peak, unless asked otherwise; the
-- waveform is fitted.
function conversion.line_value(s)
  local few = (s.lines or s.tempo) and s.per_line < UNITS
  return s.line_value or ((few and s.follow) and "peak" or "fit")
end

-- The nearest 32-bit float to x in [0, 1], ties to even: the tracker keeps
-- values as floats and the converter writes those.
local frexp, ldexp, floor = math.frexp, math.ldexp, math.floor
local function to_float(x)
  if x <= 0 then
    return 0
  end
  local m, e = frexp(x)
  local bits = 24
  if e < -125 then
    bits = 24 - (-125 - e)
  end
  local r = ldexp(m, bits)
  local whole = floor(r)
  local rest = r - whole
  if rest > 0.5 or (rest == 0.5 and whole % 2 == 1) then
    whole = whole + 1
  end
  return ldexp(whole, e - bits)
end
conversion.to_float = to_float

-- A smoother as envelope followers have: attack while rising, release once
-- the level has stayed below for the hold; the first level is taken as the
-- one before the sound. Returns next(level).
local function smoother(attack_s, release_s, hold_s, rate)
  local function keeps(seconds)
    return seconds > 0 and math.exp(-1 / (seconds * rate)) or 0
  end
  local ak, rk = keeps(attack_s), keeps(release_s)
  local at, rt = 1 - ak, 1 - rk
  local hold = floor(hold_s * rate + 0.5)
  local output, below, started = 0, 0, false
  return function(level)
    if not started then
      output, started = level, true
    end
    if output <= level then
      below = 0
      output = at * level + ak * output
    else
      below = below + 1
      if below > hold then
        output = rt * level + rk * output
      end
    end
    return output
  end
end

local function any_smoothing(s)
  return s.attack_ms > 0 or s.release_ms > 0 or s.hold_ms > 0
end

-- The level of each frame over a window centred on it, fed a block of
-- signed samples at a time; `emit(levels, count)` gets the levels in order.
-- At the ends the window holds the frames there are.
-- The frames a level's window holds, and how many of them stand before and
-- after the frame it is centred on.
local function window_of(s, frames, rate)
  local asked = s.window_ms / 1000 * rate
  local whole = math.max(1, 2 * frames - 1)
  local length = asked < whole and math.max(1, floor(asked + 0.5)) or whole
  local before = floor((length - 1) / 2)
  return length, before, length - 1 - before
end

local function follower(s, frames, rate, emit)
  local length, before, after = window_of(s, frames, rate)
  local last = frames - 1
  local smooth = (not s.gate_open and any_smoothing(s))
    and smoother(s.attack_ms / 1000, s.release_ms / 1000, s.hold_ms / 1000, rate) or nil
  local db_scale = s.db and 20 / -s.db
  local log, sqrt = math.log, math.sqrt
  local LN10 = log(10)
  local peak = s.follow == "peak"
  local out, filled = {}, 0
  local next_out = 0
  local received = 0
  -- Peak: the frames that may still be the window's largest |s|.
  local qi, qv, head, tail = {}, {}, 1, 0
  -- RMS: the squares in a ring and their sum, made again now and then, as
  -- adding and taking away leaves rounding behind.
  local slots = math.max(1, math.min(frames, length))
  local ring, oldest, newest, sum, dropped, first_in = {}, 0, 0, 0, 0, 0
  for i = 0, slots - 1 do
    ring[i] = 0
  end

  local function take(sample)
    if peak then
      local m = sample < 0 and -sample or sample
      while tail >= head and qv[tail] <= m do
        qi[tail], qv[tail] = nil, nil
        tail = tail - 1
      end
      tail = tail + 1
      qi[tail], qv[tail] = received, m
    else
      local sq = sample * sample
      ring[newest] = sq
      newest = newest + 1
      if newest == slots then
        newest = 0
      end
      sum = sum + sq
    end
    received = received + 1
  end

  local function drop_before(first)
    if peak then
      while head <= tail and qi[head] < first do
        qi[head], qv[head] = nil, nil
        head = head + 1
      end
      first_in = first
      return
    end
    while first_in < first do
      sum = sum - ring[oldest]
      oldest = oldest + 1
      if oldest == slots then
        oldest = 0
      end
      dropped = dropped + 1
      first_in = first_in + 1
    end
    if dropped >= slots then
      sum = 0
      local slot = oldest
      for _ = first_in, received - 1 do
        sum = sum + ring[slot]
        slot = slot + 1
        if slot == slots then
          slot = 0
        end
      end
      dropped = 0
    end
  end

  local function output()
    local level
    if peak then
      level = qv[head]
    else
      level = sum > 0 and sqrt(sum / (received - first_in)) or 0
      if level > 1 then
        level = 1
      end
    end
    if smooth then
      level = smooth(level)
    end
    if db_scale then
      if level > 1.1754943508222875e-38 then
        level = 1 + log(level) / LN10 * db_scale
        level = level < 0 and 0 or (level > 1 and 1 or level)
      else
        level = 0
      end
    end
    filled = filled + 1
    out[filled] = level
    if filled == BLOCK then
      emit(out, filled)
      filled = 0
    end
    next_out = next_out + 1
  end

  local self = {}
  -- The window of frame j ends at j + after: the frame that enters
  -- completes it, and the frames before j - before leave first, so that
  -- the one entering has the slot of one leaving.
  function self.push(block, count)
    for k = 1, count do
      local j = received - after
      if j > before then
        drop_before(j - before)
      end
      take(block[k])
      if j >= 0 and j <= last then
        output()
      end
    end
  end
  function self.finish()
    while next_out <= last do
      drop_before(next_out > before and next_out - before or 0)
      output()
    end
    if filled > 0 then
      emit(out, filled)
      filled = 0
    end
  end
  return self
end

-- Each of `count` points the peak (or with `mean` the mean) of the `n`
-- levels of its stretch, as the converter keeps a level at few points a
-- line: point j's stretch holds levels floor(j n / count) up to
-- floor((j + 1) n / count), of which those whose window (`before` and
-- `after` frames about them) lies within it count; a stretch shorter than
-- the window takes its middle level, and a point between two levels the
-- last one before it. `emit(value)` gets each point.
local function spanner(n, count, mean, before, after, emit)
  local j, i = 0, 0
  local from, to, peak, sum
  local last_index, last_value = -1, 0
  local function open()
    local first = floor(j * n / count)
    local finish = math.max(first + 1, floor((j + 1) * n / count))
    from = first == 0 and 0 or first + before
    to = finish >= n and finish or finish - after
    if from >= to then
      from = first + floor((finish - first - 1) / 2)
      to = from + 1
    end
    peak, sum = 0, 0
    -- The level read last may stand in this stretch too.
    if last_index >= from then
      peak, sum = last_value, last_value
    end
  end
  local function close()
    emit(mean and sum / (to - from) or peak)
    j = j + 1
    if j < count then
      open()
    end
  end
  open()
  local self = {}
  function self.push(block, k)
    for m = 1, k do
      local v = block[m]
      while j < count and i >= to do
        close()
      end
      if j < count and i >= from then
        if v > peak then
          peak = v
        end
        sum = sum + v
      end
      last_index, last_value = i, v
      i = i + 1
    end
  end
  function self.finish()
    while j < count do
      close()
    end
  end
  return self
end

-- The Kaiser window's I0.
local function bessel_i0(x)
  local sum, term, k = 1, 1, 1
  repeat
    term = term * (x / (2 * k)) ^ 2
    sum = sum + term
    k = k + 1
  until term < sum * 1e-17
  return sum
end

-- The fit's kernel: a Kaiser-windowed sinc reaching ZEROS samples of the
-- lower rate either side, cut at CUTOFF of that rate's Nyquist frequency.
-- Measured against the converter's libsoxr on white noise, the hardest
-- case, its values keep within 0.013 of it, and a level's sudden steps
-- within 0.008; a longer kernel comes closer and costs as much more.
local ZEROS, CUTOFF, BETA = 16, 0.955, 3
local I0_BETA = bessel_i0(BETA)

-- Of u lower-rate samples from the centre.
local function kernel(u)
  local r = u / ZEROS
  if r <= -1 or r >= 1 then
    return 0
  end
  local x = math.pi * CUTOFF * u
  return (x == 0 and 1 or math.sin(x) / x) * bessel_i0(BETA * math.sqrt(1 - r * r)) / I0_BETA
end

-- The most weights the fit works out ahead: its phases times their taps.
local MOST_WEIGHTS = 131072

-- `count` values over the same duration as the `frames` pushed, value j
-- standing for the input at j x frames / count, band-limited; beyond its
-- ends the input holds its first and last value. `emit(value)` gets each.
-- The kernel's weights are worked out ahead for `phases` places between
-- two frames, each row summing to 1, and value j takes the row nearest its
-- time: within half a phase of a frame, far less than a point.
local function fitter(frames, count, emit)
  local step = frames / count
  local scale = step > 1 and step or 1 -- input frames a lower-rate sample
  local reach = ZEROS * scale
  local taps = floor(2 * reach) + 2
  local phases = math.max(2, math.min(512, floor(MOST_WEIGHTS / taps)))
  local rows = {}
  for q = 0, phases - 1 do
    local f = q / phases
    local lo, hi = floor(f - reach) + 1, floor(f + reach)
    local weights, sum = {}, 0
    for m = lo, hi do
      local w = kernel((m - f) / scale)
      weights[m - lo + 1] = w
      sum = sum + w
    end
    for m = 1, #weights do
      weights[m] = weights[m] / sum
    end
    rows[q] = { lo = lo, hi = hi, weights = weights }
  end
  local buffer, base, held = {}, 0, 0 -- buffer[1] is frame `base`
  local j = 0
  local received = 0
  local first_value, last_value

  local function produce(upto)
    while j < count do
      local at = floor(j * step * phases + 0.5)
      local whole = floor(at / phases)
      local row = rows[at - whole * phases]
      local k0, k1 = whole + row.lo, whole + row.hi
      if (k1 < frames and k1 or frames - 1) > upto then
        return
      end
      local weights = row.weights
      local acc = 0
      if k0 >= base and k1 < frames then
        local shift = k0 - base
        for m = 1, k1 - k0 + 1 do
          acc = acc + weights[m] * buffer[m + shift]
        end
      else
        for k = k0, k1 do
          local v
          if k < 0 then
            v = first_value
          elseif k >= frames then
            v = last_value
          else
            v = buffer[k - base + 1]
          end
          acc = acc + weights[k - k0 + 1] * v
        end
      end
      emit(acc < 0 and 0 or (acc > 1 and 1 or acc))
      j = j + 1
    end
  end

  -- Drops the frames no later value reaches.
  local function compact()
    local keep_from = floor(j * step - reach) - 1
    if keep_from - base > 65536 then
      local fresh = {}
      for k = keep_from, base + held - 1 do
        fresh[k - keep_from + 1] = buffer[k - base + 1]
      end
      buffer, held, base = fresh, base + held - keep_from, keep_from
    end
  end

  local self = {}
  function self.push(block, n)
    if received == 0 and n > 0 then
      first_value = block[1]
    end
    for k = 1, n do
      buffer[held + k] = block[k]
    end
    held = held + n
    received = received + n
    last_value = block[n]
    produce(received - 1)
    compact()
  end
  function self.finish()
    produce(math.huge)
  end
  return self
end

-- Converts. `sound`: { frames, rate, channels, bit_depth (32 for floats),
-- buffer } where buffer:sample_data(channel, frame) gives -1 to 1, as a
-- renoise.SampleBuffer does. `args`: as
-- options.arguments makes them. `pause(done)`, called now and then with the
-- share done (0 to 1), may yield a coroutine. `watcher`, when given (as
-- picture.source makes it), sees the values before the fit, or with a gate
-- the level it judges: first watcher.spread(points, seconds, values, start)
-- (`start` the sound's second the envelope starts at), then
-- watcher.values(block, n).
-- Returns the document as
-- envelope.parse gives it, but for its points: two arrays, `times` and
-- `values`, which writer.write takes too.
function conversion.convert(sound, args, pause, watcher)
  local s = conversion.settings(args)
  pause = pause or function() end
  local rate = sound.rate
  local total = sound.frames
  local first, finish = 0, total
  if s.start then
    first = math.min(floor(s.start * rate + 0.5), total)
    if first >= total then
      failure.raise("", "the selection starts at or beyond the sample's end")
    end
  end
  if s.finish then
    finish = math.min(floor(s.finish * rate + 0.5), total)
  end
  finish = math.max(finish, first + 1)
  local frames = finish - first

  local count
  if s.points then
    count = s.points
  elseif s.lines then
    count = s.lines * s.per_line
  elseif s.tempo then
    local song_lines = frames / rate * s.tempo * s.lpb / 60
    count = math.max(1, floor(song_lines * s.per_line + 0.5))
  else
    count = frames
  end
  local spacing = (s.lines or s.tempo) and UNITS / s.per_line or 1

  -- The waveform's values and its silence: an integer encoding of B bits
  -- from its lowest code (0) to its highest (1), a float one (s + 1) / 2.
  local bits = sound.bit_depth or 32
  local half, span, silence
  if bits < 32 then
    half = 2 ^ (bits - 1)
    span = 2 ^ bits - 1
    silence = half / span
  else
    silence = 0.5
  end
  local level_rate = rate * count / frames

  local points, got = {}, 0
  local function keep(value)
    got = got + 1
    points[got] = value
  end
  local line_value = conversion.line_value(s)
  local fit
  if line_value ~= "fit" then
    local _, before, after = window_of(s, frames, rate)
    fit = spanner(frames, count, line_value == "mean", before, after, keep)
  elseif count ~= frames then
    fit = fitter(frames, count, keep)
  end
  local after_follow
  if fit then
    after_follow = fit.push
  else
    after_follow = function(block, n)
      for k = 1, n do
        keep(block[k])
      end
    end
  end
  local start = s.start or 0
  if watcher and not s.gate_open then
    watcher.spread(count, frames / rate, frames, start)
    local fitted = after_follow
    after_follow = function(block, n)
      watcher.values(block, n)
      fitted(block, n)
    end
  end
  local follow = s.follow and follower(s, frames, rate, after_follow) or nil

  local channels = sound.channels
  local buffer = sound.buffer
  local one = s.channel
  -- A level follows the channels' largest magnitude (peak) or their power
  -- (RMS), so that channels of opposite sign cannot cancel.
  local link = s.follow and channels > 1 and not one and (s.link or (s.follow == "peak" and "max" or "power"))
  if link == "mean" then
    link = nil
  end
  local block = {}
  local frame = first + 1
  while frame <= finish do
    local n = math.min(BLOCK, finish - frame + 1)
    for k = 1, n do
      local x
      if one then
        x = buffer:sample_data(one, frame)
      elseif channels == 1 then
        x = buffer:sample_data(1, frame)
      elseif link then
        -- As a negative sample, as the converter makes it; a sample that
        -- is not a number counts as silence.
        x = 0
        for c = 1, channels do
          local v = buffer:sample_data(c, frame)
          if v == v then
            if link == "max" then
              v = v < 0 and -v or v
              if v > x then
                x = v
              end
            else
              x = x + v * v
            end
          end
        end
        x = link == "max" and -x or -math.sqrt(x / channels)
      else
        -- A sample that is not a number counts as silence in the mean.
        x = 0
        for c = 1, channels do
          local v = buffer:sample_data(c, frame)
          if v == v then
            x = x + v
          end
        end
        x = x / channels
      end
      if x ~= x then
        x = 0
      end
      if follow then
        block[k] = x < -1 and -1 or (x > 1 and 1 or x)
      elseif half then
        block[k] = (x * half + half) / span
      else
        local v = (x + 1) / 2
        block[k] = v < 0 and 0 or (v > 1 and 1 or v)
      end
      frame = frame + 1
    end
    if follow then
      follow.push(block, n)
    else
      after_follow(block, n)
    end
    pause(0.9 * (frame - 1 - first) / frames)
  end
  if follow then
    follow.finish()
  end
  if fit then
    fit.finish()
  end
  if s.follow then
    silence = 0
  end
  -- The passes over the points take the last tenth of the progress, each
  -- pausing now and then as the reading does: a song holds millions.
  local function now_and_then(i, pass)
    if i % 16384 == 0 then
      pause(0.9 + 0.02 * (pass + i / count))
    end
  end

  if s.normalize then
    local lowest, highest = 0, 0
    for i = 1, count do
      now_and_then(i, 0)
      local v = points[i]
      v = (v < 0 and 0 or (v > 1 and 1 or v)) - silence
      points[i] = v
      if v < lowest then
        lowest = v
      elseif v > highest then
        highest = v
      end
    end
    local factor = 0
    if highest > 0 then
      factor = (1 - silence) / highest
    end
    if lowest < 0 then
      local below = silence / -lowest
      factor = factor > 0 and math.min(factor, below) or below
    end
    local loudest = 0
    if highest > 0 then
      loudest = highest / (1 - silence)
    end
    if lowest < 0 then
      loudest = math.max(loudest, -lowest / silence)
    end
    if factor == 0 or loudest < 0.001 then
      factor = 1
    end
    for i = 1, count do
      now_and_then(i, 1)
      points[i] = silence + points[i] * factor
    end
  end

  if s.gate_open then
    if watcher then
      -- The level as the gate judges it, one value a point.
      watcher.spread(count, count / level_rate, count, start)
      watcher.values(points, count)
    end
    local smooth = any_smoothing(s)
      and smoother(s.attack_ms / 1000, s.release_ms / 1000, s.hold_ms / 1000, level_rate) or nil
    local open, close, is_open = s.gate_open, s.gate_close, false
    local floor_value = s.gate_floor
    for i = 1, count do
      now_and_then(i, 2)
      local v = points[i]
      if is_open then
        is_open = v >= close
      else
        is_open = v > open
      end
      local gated = is_open and 1 or 0
      local gain = smooth and smooth(gated) or gated
      -- Over a floor, the gain weighs the level against it.
      points[i] = floor_value and gain * v + (1 - gain) * floor_value or gain
    end
  end

  local at_zero, at_one = s.range_low or 0, s.range_high or 1
  if s.invert then
    at_zero, at_one = at_one, at_zero
  end
  local ranged = s.invert or s.range_low
  for i = 1, count do
    now_and_then(i, 3)
    local v = points[i]
    if ranged then
      v = at_zero + (at_one - at_zero) * v
    end
    points[i] = to_float(v < 0 and 0 or (v > 1 and 1 or v))
  end

  local play_mode = s.play_mode or (s.reduce and "Linear" or "Curve")
  local times, values = {}, {}
  if s.reduce then
    -- Greedy: drop points while the line between the kept ones passes
    -- within the tolerance of each dropped one; first and last stay.
    local tolerance = s.reduce - 1e-9
    local kept_i, kept_v = 0, points[1]
    times[1], values[1] = 0, kept_v
    local kept = 1
    local cand_i, cand_v
    local low, high = -math.huge, math.huge
    for i = 1, count - 1 do
      now_and_then(i, 4)
      local v = points[i + 1]
      if not cand_i then
        cand_i, cand_v = i, v
      else
        local run = cand_i - kept_i
        local new_low = math.max(low, (cand_v - tolerance - kept_v) / run)
        local new_high = math.min(high, (cand_v + tolerance - kept_v) / run)
        local slope = (v - kept_v) / (i - kept_i)
        if tolerance > 0 and new_low <= slope and slope <= new_high then
          low, high = new_low, new_high
          cand_i, cand_v = i, v
        else
          kept = kept + 1
          times[kept], values[kept] = cand_i * spacing, cand_v
          kept_i, kept_v = cand_i, cand_v
          cand_i, cand_v = i, v
          low, high = -math.huge, math.huge
        end
      end
    end
    if cand_i then
      times[kept + 1], values[kept + 1] = cand_i * spacing, cand_v
    end
  else
    for i = 1, count do
      now_and_then(i, 4)
      times[i] = (i - 1) * spacing
    end
    values = points
  end
  pause(1)
  return {
    play_mode = play_mode, length = count * spacing - 1, times = times, values = values, spacing = spacing,
  }
end

return conversion
