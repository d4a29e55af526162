local decimal = require("decimal")

describe("decimal", function()
  it("writes numbers with a point and no trailing zeros, whatever the locale", function()
    for _, case in ipairs({ { 0.25, 2, "0.25" }, { 120, 2, "120" }, { 123.456, 2, "123.46" },
      { 0.3, 2, "0.3" }, { 0.001, 3, "0.001" }, { 1, 2, "1" }, { 0, 3, "0" } }) do
      assert.are.equal(case[3], decimal.format(case[1], case[2]))
    end
  end)

  after_each(function()
    os.setlocale("C", "numeric")
  end)

  -- As std::to_chars writes them in fixed form, shortest.
  it("writes the shortest plain decimal that reads back, in the C locale and under a comma", function()
    local cases = { { 0.2, "0.2" }, { 120, "120" }, { -48, "-48" }, { 0, "0" }, { 0.65, "0.65" },
      { 0.75002267573696146, "0.7500226757369615" }, { 1.7233560090702948, "1.7233560090702948" },
      { 0.1 + 0.2, "0.30000000000000004" }, { 1e-05, "0.00001" }, { 2.5e-7, "0.00000025" },
      { 1e22, "10000000000000000000000" } }
    local locales = { "C", "de_DE.UTF-8", "fr_FR.UTF-8" }
    for _, locale in ipairs(locales) do
      if os.setlocale(locale, "numeric") then
        for _, case in ipairs(cases) do
          assert.are.equal(case[2], decimal.shortest(case[1]), locale)
        end
      end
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
