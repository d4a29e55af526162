local parts = require("parts")

local function exists_among(names)
  local set = {}
  for _, name in ipairs(names) do
    set[name] = true
  end
  return function(name) return set[name] == true end
end

describe("parts.series", function()
  local present = exists_among({ "/d/pad-001.xml", "/d/pad-002.xml", "/d/pad-003.xml", "/d/pad-005.xml",
    "/d/big-0999.xml", "/d/solo.xml" })
  local cases = {
    { "every part in a row from 001, whichever was picked", "/d/pad-002.xml",
      { "/d/pad-001.xml", "/d/pad-002.xml", "/d/pad-003.xml" } },
    { "the picked file alone when it lies past a gap", "/d/pad-005.xml", { "/d/pad-005.xml" } },
    { "a file that is no part", "/d/solo.xml", { "/d/solo.xml" } },
    { "a name the converter never writes (a leading zero in four digits)", "/d/big-0999.xml", { "/d/big-0999.xml" } },
  }
  for _, case in ipairs(cases) do
    it("takes " .. case[1], function()
      assert.are.same(case[3], parts.series(case[2], present))
    end)
  end
end)
