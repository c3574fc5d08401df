-- The demo's saved settings: a cookie written to its file, dropped from memory and read back.
local cookies = {}

function cookies.RoundTrip()
    local m = CookieManager.GetInstance()
    m:CreateCookie("demo")
    Cookies.demo.title = 'a "quoted" title\nwith a line break'
    Cookies.demo.volume = 0.75
    Cookies.demo.heroes = { "knight", "archer", { level = 3, alive = true } }
    local saved = m:WriteSingleCookie("demo", "demo")
    Cookies.demo = nil
    m:CreateCookie("demo")
    local d = Cookies.demo
    print(string.format("demo: cookie saved %s, read back: volume %s, %d heroes, level %s, title [%s]",
        tostring(saved), tostring(d.volume), #d.heroes, tostring(d.heroes[3].level), (d.title:gsub("\n", "\\n"))))
end

return cookies
