-- Screen distortions on the main camera: a ring that starts after half a second and the water
-- ripple, each telling when it has ended by itself.
local distort = {}

function distort.Start()
    local centre = { x = 0.5, y = 0.5 }
    ImageEffectManager.ScreenDistortionEffect(true, centre, 0.01, 1.34, 0.2, 0.5, function()
        print("demo: distortion ended")
    end)
    ImageEffectManager.ScreenWaterWaveEffect(60, -30, 1, 0.3, 0.6, function()
        print("demo: water wave ended")
    end)
end

return distort
