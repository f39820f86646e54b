-- What this build of the game is: patch 1, fetched by the updater from the patch server.
return {
    app = "1.0.0",
    patch = 1,
    note = "updated by patch 1",
    background = {r = 0.06, g = 0.22, b = 0.16, a = 1},
}
