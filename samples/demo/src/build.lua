-- What this build of the game is. A patch replaces this file: the game shows which one it runs.
return {
    app = "1.0.0",
    patch = 0,
    note = "as shipped",
    background = {r = 0.10, g = 0.10, b = 0.16, a = 1},
}
