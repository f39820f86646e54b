-- The title text. Patch 1 ships a new one as a packed, encrypted file (tools/qwpack -k app).
return "Tessera demo"
