-- The world as the bundle ships it: nothing but a black frame. The update
-- server hands out the game itself before any script runs, so a run that
-- shows this version is a run whose update did not happen.
print("world: main v1")

function Start() end
function Update() end
