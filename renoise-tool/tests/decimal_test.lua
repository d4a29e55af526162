local decimal = require("decimal")

describe("decimal", function()
  it("writes numbers with a point and no trailing zeros, whatever the locale", function()
    for _, case in ipairs({ { 0.25, 2, "0.25" }, { 120, 2, "120" }, { 123.456, 2, "123.46" },
      { 0.3, 2, "0.3" }, { 0.001, 3, "0.001" }, { 1, 2, "1" }, { 0, 3, "0" } }) do
      assert.are.equal(case[3], decimal.format(case[1], case[2]))
    end
  end)

  it("reads plain decimals and nothing else", function()
    for _, case in ipairs({ { "0", 0 }, { "1", 1 }, { "0.5", 0.5 }, { "0.51460254", 0.51460254 },
      { "-0.5", nil }, { "0,5", nil }, { "1e3", nil }, { " 1", nil }, { ".5", nil }, { "5.", nil },
      { "", nil }, { "0x10", nil } }) do
      assert.are.equal(case[2], decimal.parse(case[1]), case[1])
    end
  end)
end)
