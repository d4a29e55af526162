local standin = require("standin")
local writer = require("writer")

local function doc(length, points, mode)
  local list = {}
  for k, p in ipairs(points) do
    list[k] = { time = p[1], value = p[2] }
  end
  return { play_mode = mode or "Curve", length = length, points = list }
end

local lane_points = standin.lane_points

local function write(song, documents, options)
  options = options or {}
  options.constants = song.constants
  return writer.write(song, documents, options)
end

-- A lane the song held before the tool ran: its own undo step, forgotten
-- again, so that the tool's changes need their own.
local function put(song, index, points)
  song:describe_undo("the song as it was")
  local lane = song.patterns[index].tracks[song.selected_track_index]:create_automation(song.parameter)
  local list = {}
  for k, p in ipairs(points) do
    list[k] = { time = p[1], value = p[2] }
  end
  lane.points = list
  song.log.undo = {}
  return lane
end

describe("writer.write", function()
  it("lays one envelope across patterns of different lengths, from the selected position", function()
    local song = standin.song({ lines = { 4, 2, 1, 8 }, sequence = { 4, 1, 2, 3 }, position = 2 })
    -- Points the envelope covers go, those past its end stay.
    put(song, 1, { { 4.5, 0.9 } })
    put(song, 3, { { 1 + 127 / 256, 0.9 }, { 1.5, 0.8 }, { 1.75, 0.7 } })
    put(song, 4, { { 1, 0.9 } })
    local writes = song.log.writes
    -- 4 + 2 lines and half of the third pattern: units 0 .. 1663.
    local count, patterns = write(song, { doc(1663, { { 0, 0.1 }, { 1023, 0.2 }, { 1024, 0.3 }, { 1535, 0.4 },
      { 1536, 0.5 }, { 1663, 0.6 } }) })
    assert.are.same({ 6, 3 }, { count, patterns })
    assert.are.same({ { 1, 0.1 }, { 1 + 1023 / 256, 0.2 } }, lane_points(song, 1))
    assert.are.same({ { 1, 0.3 }, { 1 + 511 / 256, 0.4 } }, lane_points(song, 2))
    assert.are.same({ { 1, 0.5 }, { 1 + 127 / 256, 0.6 }, { 1.5, 0.8 }, { 1.75, 0.7 } }, lane_points(song, 3))
    assert.are.same({ { 1, 0.9 } }, lane_points(song, 4))
    assert.are.equal(3, song.log.writes - writes, "one point list a lane")
    assert.are.same({ "Morvelin envelope" }, song.log.undo)
  end)

  it("keeps the lane's points beyond the range it writes", function()
    local song = standin.song({ lines = { 4 } })
    put(song, 1, { { 1.5, 0.9 }, { 3, 0.8 }, { 4.5, 0.7 } })
    write(song, { doc(511, { { 0, 0.1 }, { 256, 0.2 } }) })
    assert.are.same({ { 1, 0.1 }, { 2, 0.2 }, { 3, 0.8 }, { 4.5, 0.7 } }, lane_points(song, 1))
  end)

  local modes = {
    { "current", "Linear", 2 }, { "current", "Curve", 3 }, { "first", "Linear", 2 }, { "first", "Curve", 3 },
    { "first", "Points", 1 },
  }
  for _, case in ipairs(modes) do
    it("sets the " .. case[2] .. " play mode with the " .. case[1] .. " API's constants", function()
      local song = standin.song({ lines = { 1 }, api = case[1] })
      write(song, { doc(0, { { 0, 0.5 } }, case[2]) })
      assert.are.equal(case[3], standin.lane(song, 1).playmode)
    end)
  end

  it("puts each part of a split into its own pattern", function()
    local song = standin.song({ lines = { 2, 2, 4 } })
    put(song, 3, { { 1 + 255 / 256, 0.9 }, { 2, 0.8 } })
    write(song, { doc(511, { { 0, 0.1 } }), doc(511, { { 511, 0.2 } }), doc(255, { { 128, 0.3 } }) },
      { one_each = true, names = { "a-001.xml", "a-002.xml", "a-003.xml" } })
    assert.are.same({ { 1, 0.1 } }, lane_points(song, 1))
    assert.are.same({ { 1 + 511 / 256, 0.2 } }, lane_points(song, 2))
    assert.are.same({ { 1.5, 0.3 }, { 2, 0.8 } }, lane_points(song, 3))
  end)

  local refusals = {
    { "no parameter selected", { lines = { 4 }, parameter = false }, { doc(10, { { 0, 1 } }) }, {},
      "no parameter is selected" },
    { "an envelope longer than the patterns left", { lines = { 4, 4 }, position = 2 }, { doc(1024, { { 0, 1 } }) },
      {}, "the envelope spans 4.00390625 lines, and the patterns of the sequence from the selected one hold 4" },
    { "a pattern the envelope would meet twice", { lines = { 1, 1 }, sequence = { 1, 2, 1 } },
      { doc(767, { { 0, 1 } }) }, {}, "pattern 0 stands at sequence positions 0 and 2" },
    { "an alias track", { lines = { 1, 1 }, aliases = { [2] = true } }, { doc(511, { { 0, 1 } }) }, {},
      "the track of pattern 1 is an alias" },
    { "a part longer than its pattern", { lines = { 2, 1 } }, { doc(511, { { 0, 1 } }), doc(511, { { 0, 1 } }) },
      { one_each = true, names = { "p-001.xml", "p-002.xml" } },
      "p-002.xml: it spans 2 lines, and pattern 1 (sequence position 1) has 1" },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. " and changes nothing", function()
      local song = standin.song(case[2])
      local ok, err = pcall(write, song, case[3], case[4])
      assert.is_false(ok)
      assert.truthy(tostring(err):find(case[5], 1, true), tostring(err))
      for index = 1, #song.patterns do
        assert.is_nil(standin.lane(song, index) or nil)
      end
      assert.are.same({}, song.log.undo)
    end)
  end

  it("puts every lane back as it was when the song refuses a point half way", function()
    local song = standin.song({ lines = { 1, 1 } })
    put(song, 1, { { 1.5, 0.9 } })
    -- The lane of the first pattern is written; the second pattern's is refused.
    song.log.refuse_write = song.log.writes + 2
    local ok, err = pcall(write, song, { doc(511, { { 0, 0.1 }, { 128, 0.2 }, { 256, 0.3 }, { 384, 0.4 } }) })
    assert.is_false(ok)
    assert.truthy(tostring(err):find("it was put back as it was", 1, true))
    assert.are.same({ { 1.5, 0.9 } }, lane_points(song, 1))
    assert.are.equal(1, standin.lane(song, 1).playmode)
    assert.is_nil(standin.lane(song, 2))
  end)
end)

describe("the stand-in", function()
  local song = standin.song({ lines = { 4 } })
  local lane = put(song, 1, {})
  song:describe_undo("the stand-in's own test")
  local refusals = {
    { "a change before describe_undo", function()
      local fresh = standin.song({ lines = { 4 } })
      fresh.patterns[1].tracks[1]:create_automation(fresh.parameter)
    end },
    { "a time before line 1", function() lane:add_point_at(0.99609375, 0.5) end },
    { "a time past the pattern's last 1/256 line", function() lane:add_point_at(5, 0.5) end },
    { "a time off the 1/256 grid", function() lane:add_point_at(1.001, 0.5) end },
    { "a value above 1", function() lane:add_point_at(1, 1.01) end },
    { "a range past the pattern", function() lane:clear_range(1, 5.00390625) end },
    { "a point list reaching past the pattern", function() lane.points = { { time = 5, value = 0.5 } } end },
    { "a point list with a value above 1", function() lane.points = { { time = 2, value = 1.5 } } end },
    { "a point list with two points at one time",
      function() lane.points = { { time = 2, value = 0.5 }, { time = 2, value = 0.6 } } end },
    { "a play mode name the API 1.0 reference does not have",
      function() return standin.constants("first").PLAYMODE_CURVES end },
    { "a second automation of the parameter",
      function() song.patterns[1].tracks[1]:create_automation(song.parameter) end },
    { "a pattern of 513 lines", function() standin.song({ lines = { 513 } }) end },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. ", as the API reference says Renoise does", function()
      assert.has_error(case[2])
    end)
  end
  it("takes the last 1/256 line of a pattern", function()
    lane:add_point_at(5 - 1 / 256, 1)
    assert.are.same({ time = 5 - 1 / 256, value = 1, scaling = 0 }, lane.points[1])
  end)
end)

describe("writer.describe", function()
  local cases = {
    { "one pattern", { lines = { 16, 16 } }, { length = 4095, count = 4096, play_mode = "Curve" },
      "pattern 0 (sequence 0), 16 lines, 4,096 points, Curve" },
    { "patterns from the selected position", { lines = { 8, 16, 16, 16 }, sequence = { 1, 3, 2, 4 }, position = 2 },
      { length = 10239, count = 10240, play_mode = "Linear" },
      "patterns 2 to 3 (sequence 1 to 3), 40 lines, 10,240 points, Linear" },
    { "a part of a line", { lines = { 64 } }, { length = 319, count = 1, play_mode = "Points" },
      "pattern 0 (sequence 0), 1.25 lines, 1 point, Points" },
  }
  for _, case in ipairs(cases) do
    it("names " .. case[1] .. " the envelope would fill", function()
      assert.are.equal(case[4], writer.describe(standin.song(case[2]), case[3]))
    end)
  end

  it("says when the patterns from the selected one are too few", function()
    local ok, err = pcall(writer.describe, standin.song({ lines = { 16, 16 }, position = 2 }),
      { length = 8191, count = 2, play_mode = "Curve" })
    assert.is_false(ok)
    assert.truthy(tostring(err):find("the envelope spans 32 lines, and the patterns of the sequence from the"
      .. " selected one hold 16", 1, true), tostring(err))
  end)
end)
