local envelope = require("envelope")

local function document(body)
  return '<?xml version="1.0" encoding="UTF-8"?>\n<Envelope doc_version="0">\n' .. body .. "</Envelope>\n"
end

local HEAD = "  <PlayMode>Linear</PlayMode>\n  <Length>600</Length>\n"
  .. "  <ValueQuantum>0.0</ValueQuantum>\n  <Polarity>Bipolar</Polarity>\n"

describe("envelope.parse", function()
  it("reads the play mode, the length and every point of a converter's document", function()
    local parsed = envelope.parse(document(HEAD .. "  <Points>\n    <Point>0,0.000000000000000</Point>\n"
      .. "    <Point>256,0.5</Point>\n    <Point>600,1</Point>\n  </Points>\n"), "a.xml")
    assert.are.same({
      play_mode = "Linear",
      length = 600,
      points = { { time = 0, value = 0 }, { time = 256, value = 0.5 }, { time = 600, value = 1 } },
    }, parsed)
  end)

  it("reads a document with Windows line ends, as the window's clipboard copy has them", function()
    local text = document(HEAD .. "  <Points>\n    <Point>3,0.25</Point>\n  </Points>\n"):gsub("\n", "\r\n")
    assert.are.same({ { time = 3, value = 0.25 } }, envelope.parse(text, "a.xml").points)
  end)

  it("reads the window's 15-digit values as the nearest doubles", function()
    local parsed = envelope.parse(document(HEAD .. "  <Points>\n    <Point>0,0.00392156862745098</Point>\n"
      .. "    <Point>1,0.32156862745098</Point>\n  </Points>\n"), "a.xml")
    assert.are.equal(0.00392156862745098, parsed.points[1].value)
    assert.are.equal(0.32156862745098, parsed.points[2].value)
  end)

  local refusals = {
    { "a document of another kind", "<html></html>\n", "line 1: not an envelope document" },
    { "an unknown play mode", document(HEAD:gsub("Linear", "Lines") .. "  <Points>\n  </Points>\n"),
      'line 3: unknown play mode "Lines"' },
    { "a negative length", document(HEAD:gsub(">600<", ">-1<") .. "  <Points>\n  </Points>\n"),
      'line 4: the length "-1" is not a whole number' },
    { "a point past the length", document(HEAD .. "  <Points>\n    <Point>601,0.5</Point>\n  </Points>\n"),
      "line 8: the time 601 lies beyond the length 600" },
    { "times out of order", document(HEAD .. "  <Points>\n    <Point>5,0.5</Point>\n    <Point>5,0.5</Point>\n"
      .. "  </Points>\n"), "line 9: the time 5 does not follow the time 5" },
    { "a value above 1", document(HEAD .. "  <Points>\n    <Point>5,1.5</Point>\n  </Points>\n"),
      'line 8: the value "1.5" is not a number from 0 to 1' },
    { "a value with an exponent", document(HEAD .. "  <Points>\n    <Point>5,1e-3</Point>\n  </Points>\n"),
      'line 8: the value "1e-3" is not a number from 0 to 1' },
    { "a value written with a comma", document(HEAD .. "  <Points>\n    <Point>5,0,5</Point>\n  </Points>\n"),
      'line 8: the value "0,5" is not a number from 0 to 1' },
    { "a document cut short", document(HEAD .. "  <Points>\n    <Point>5,0.5</Point>\n"):gsub("</Envelope>\n$", ""),
      "line 9: the document ends too early" },
    { "no points", document(HEAD .. "  <Points>\n  </Points>\n"), "the envelope has no points" },
    { "text after the end", document(HEAD .. "  <Points>\n    <Point>5,0.5</Point>\n  </Points>\n") .. "x\n",
      "line 11: something follows the end" },
  }
  for _, case in ipairs(refusals) do
    it("refuses " .. case[1] .. ", naming the file and the line", function()
      local ok, err = pcall(envelope.parse, case[2], "in.xml")
      assert.is_false(ok)
      local text = tostring(err)
      assert.are.equal("in.xml: ", text:sub(1, 8))
      assert.truthy(text:find(case[3], 1, true), text)
    end)
  end
end)
