-- The title text of patch 1. Served packed and encrypted with the application's resource key:
-- it opens only because the engine derives the same key at start-up.
return "Tessera demo, patched"
