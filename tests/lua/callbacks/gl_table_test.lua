-- The "gl" table: its entries, argument errors naming the GL call, buffer and
-- texture round trips read back by pixels, uniforms of each type, queries on
-- objects GL does not know, and the refusals of data that is shorter than
-- what GL would read or write.
local check = require "check"

local GL = {
    ARRAY_BUFFER = 0x8892, ELEMENT_ARRAY_BUFFER = 0x8893, STATIC_DRAW = 0x88E4, FLOAT = 0x1406,
    TRIANGLES = 0x0004, UNSIGNED_BYTE = 0x1401, UNSIGNED_SHORT = 0x1403, UNSIGNED_INT = 0x1405, RGBA = 0x1908,
    RGB = 0x1907, TEXTURE_2D = 0x0DE1, FRAMEBUFFER = 0x8D40, COLOR_ATTACHMENT0 = 0x8CE0,
    FRAMEBUFFER_COMPLETE = 0x8CD5, VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30, COMPILE_STATUS = 0x8B81,
    LINK_STATUS = 0x8B82, TEXTURE_MIN_FILTER = 0x2801, NEAREST = 0x2600, PACK_ALIGNMENT = 0x0D05,
    UNPACK_ALIGNMENT = 0x0CF5, COLOR_BUFFER_BIT = 0x4000, BLEND_COLOR = 0x8005, ETC1 = 0x8D64,
}

local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
host.tick()

local function errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    return ok and "no error" or message
end

-- The entries: 128 functions.
local names = {}
for name, value in pairs(gl) do
    if type(value) == "function" then names[#names + 1] = name end
end
check.eq(#names, 128, "128 entries")
for _, name in ipairs({"getSupportedExtensions", "_createBuffer", "detachShader", "isBuffer", "_getUniform",
    "uniformMatrix4fv", "vertexAttribPointer", "glEnableVertexAttribs", "_texSubImage2D", "releaseShaderCompiler"}) do
    check.eq(type(gl[name]), "function", "entry " .. name)
end

-- Argument errors name the GL call.
check.cases("argument errors", {
    {gl.activeTexture, {"x"}, want = "glActiveTexture"},
    {gl.clear, {1, 2}, want = "glClear"},
    {gl._createFramebuffer, {}, want = "glGenFramebuffers"},
    {gl._createBuffer, {1}, want = "glGenBuffers"},
    {gl._deleteTexture, {}, want = "glDeleteTextures"},
    {gl.getSupportedExtensions, {1}, want = "glGetSupportedExtensions"},
    {gl._getUniform, {1}, want = "glGetUniformfv"},
    {gl._getProgramParameter, {1, "x"}, want = "glGetProgramiv"},
    {gl.getTexParameter, {1}, want = "glGetTexParameterfv"},
    {gl.glEnableVertexAttribs, {}, want = "glEnableVertexAttribs"},
    {gl.uniformMatrix4fv, {0, 0, 16, {}}, want = "glUniformMatrix4fv"},
    {gl.uniformMatrix2fv, {0, false, 4, {}}, want = "glUniformMatrix2fv"},
    {gl._shaderSource, {1, {}}, want = "glShaderSource"},
    {gl.bufferData, {GL.ARRAY_BUFFER, 1, 5, GL.STATIC_DRAW}, want = "glBufferData"},
    {gl.vertexAttribPointer, {0, 2, GL.FLOAT, 0, 0, 0}, want = "glVertexAttribPointer"},
}, function(case)
    local message = errorOf(case[1], unpack(case[2]))
    local prefix = "error in function '" .. case.want .. "'."
    return message:sub(1, #prefix) == prefix and case.want or message
end)

-- A program drawing a colour over positions from a buffer.
local function shader(kind, source)
    local s = gl._createShader(kind)
    gl._shaderSource(s, source)
    gl._compileShader(s)
    check.eq(gl._getShaderParameter(s, GL.COMPILE_STATUS), 1, "compiled: " .. gl._getShaderInfoLog(s))
    return s
end
local function link(vsSource, fsSource)
    local p = gl._createProgram()
    local v, f = shader(GL.VERTEX_SHADER, vsSource), shader(GL.FRAGMENT_SHADER, fsSource)
    gl._attachShader(p, v)
    gl._attachShader(p, f)
    gl._bindAttribLocation(p, 0, "a_position")
    gl._linkProgram(p)
    check.eq(gl._getProgramParameter(p, GL.LINK_STATUS), 1, "linked: " .. gl._getProgramInfoLog(p))
    return p, v, f
end
-- Every uniform changes the output, so none is left out as inactive.
local program, vs, fs = link([[
attribute vec2 a_position;
uniform float u_f; uniform vec2 u_v2; uniform vec3 u_v3; uniform int u_i; uniform ivec2 u_iv2;
uniform mat2 u_m2; uniform mat3 u_m3; uniform mat4 u_m4;
void main() {
    float s = u_f + u_v2.y + u_v3.z + float(u_i) + float(u_iv2.y) + (u_m2 * a_position).x
        + (u_m3 * vec3(a_position, 1.0)).y + (u_m4 * vec4(a_position, 0.0, 1.0)).w;
    gl_Position = vec4(a_position, s, 1.0);
}
]], [[
precision mediump float;
uniform vec4 u_color; uniform sampler2D u_tex;
void main() { gl_FragColor = u_color * texture2D(u_tex, vec2(0.5)); }
]])
local painter = link([[
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
]], [[
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
]])
local attached = gl._getAttachedShaders(program)
table.sort(attached)
local expected = {vs, fs}
table.sort(expected)
check.eq(attached, expected, "both shaders attached")
check.truthy(gl._getShaderSource(vs):find("a_position", 1, true), "the source comes back")
check.eq({gl.isProgram(program), gl.isShader(vs), gl.isBuffer(99999)}, {true, true, false}, "the is- queries")
gl._useProgram(program)

-- Uniforms of each type, set and read back.
local function at(name) return gl._getUniformLocation(program, name) end
local function near(list)
    local out = {}
    for i, v in ipairs(list) do out[i] = math.floor(v * 1000 + 0.5) / 1000 end
    return out
end
gl.uniform1f(at("u_f"), 0.5)
gl.uniform2f(at("u_v2"), 0.25, 0.75)
gl.uniform3fv(at("u_v3"), 1, 3, {1, 2, 3})
gl.uniform1i(at("u_i"), 7)
gl.uniform2iv(at("u_iv2"), 1, 2, {4, 5})
gl.uniformMatrix2fv(at("u_m2"), 0, 4, {1, 0, 0, 1})
gl.uniformMatrix3fv(at("u_m3"), 0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9})
gl.uniformMatrix4fv(at("u_m4"), false, 16, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2})
check.cases("uniforms read back", {
    {"u_f", want = {0.5}}, {"u_v2", want = {0.25, 0.75}}, {"u_v3", want = {1, 2, 3}}, {"u_i", want = {7}},
    {"u_iv2", want = {4}}, {"u_m2", want = {1, 0, 0, 1}}, {"u_m3", want = {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"u_m4", want = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}},
}, function(case) return near(gl._getUniform(program, at(case[1]))) end)
check.truthy(errorOf(gl._getUniform, program, at("u_tex")):find("error in function 'glGetUniformfv'.", 1, true),
    "a sampler has no value to read")
local size, kind, name = gl._getActiveAttrib(program, 0)
check.eq({size, kind, name}, {1, 0x8B50, "a_position"}, "the active attribute")
check.eq(at("nothing"), -1, "an unknown uniform: -1")

-- Arrays shorter than what GL reads are refused.
check.cases("short arrays", {
    {gl.uniform4fv, {at("u_color"), 2, 4, {1, 1, 1, 1}}, want = "refused"},
    {gl.uniform3fv, {at("u_v3"), 1, 2, {1, 2}}, want = "refused"},
    {gl.uniform2iv, {at("u_iv2"), 3, 5, {}}, want = "refused"},
    {gl.uniformMatrix4fv, {at("u_m4"), false, 15, {}}, want = "refused"},
    {gl.uniformMatrix3fv, {at("u_m3"), 0, 8, {}}, want = "refused"},
    {gl.vertexAttrib4fv, {1, 3, {1, 2, 3}}, want = "refused"},
    {gl.uniform1fv, {at("u_f"), -1, 0, {}}, want = "refused"},
}, function(case)
    local message = errorOf(case[1], unpack(case[2]))
    return (message:find("reads", 1, true) or message:find("negative", 1, true)) and "refused" or message
end)

-- Drawing into a frame buffer of the script's own happens in a draw
-- handler: the engine puts its frame buffer, viewport and bindings back after.
local node = cc.GLNode:create()
cc.Director:getInstance():getRunningScene():addChild(node)
local texture, framebuffer, quad, pixels
node:registerScriptDrawHandler(function()
    -- A 4 x 4 texture as the target of a frame buffer.
    texture = gl._createTexture()
    gl._bindTexture(GL.TEXTURE_2D, texture)
    gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER, GL.NEAREST)
    pixels = {}
    for i = 1, 64 do pixels[i] = (i * 7) % 256 end
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, 64, pixels)
    check.eq(gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER), GL.NEAREST, "a texture parameter")
    framebuffer = gl._createFramebuffer(0)
    gl._bindFramebuffer(GL.FRAMEBUFFER, framebuffer)
    gl.framebufferTexture2D(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.TEXTURE_2D, texture, 0)
    check.eq(gl.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, "a complete frame buffer")
    check.eq(gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, 64), pixels, "the texture's bytes read back")
    check.eq(#gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 1, GL.RGBA, GL.UNSIGNED_BYTE, 8), 8, "eight zeros returned")
    local cleared = gl.readPixels(0, 0, 4, 1, GL.RGBA, GL.UNSIGNED_BYTE, 16)
    check.eq({cleared[1], cleared[8], cleared[9]}, {0, 0, pixels[9]}, "the sub-rectangle cleared")

    -- Positions from a buffer, drawn by arrays and by indices.
    gl.viewport(0, 0, 4, 4)
    gl.clearColor(0, 0, 0, 0)
    gl.clear(GL.COLOR_BUFFER_BIT)
    quad = gl._createBuffer()
    gl._bindBuffer(GL.ARRAY_BUFFER, quad)
    gl.bufferData(GL.ARRAY_BUFFER, 12, {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1}, GL.STATIC_DRAW)
    -- Exactly attribute 0: arrays other code left enabled outside buffers would
    -- make the draw refuse.
    gl.glEnableVertexAttribs(1)
    gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 0, 0)
    gl._useProgram(painter)
    local color = gl._getUniformLocation(painter, "u_color")
    gl.uniform4f(color, 1, 0, 0, 1)
    gl.drawArrays(GL.TRIANGLES, 0, 6)
    local red = gl.readPixels(1, 1, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)
    check.eq(red, {255, 0, 0, 255}, "a buffer's triangles drawn red")
    -- bufferSubData counts its offset in floats: the second triangle moves away.
    gl.clear(GL.COLOR_BUFFER_BIT)
    gl.bufferSubData(GL.ARRAY_BUFFER, 6, 6, {5, 5, 5, 5, 5, 5})
    gl.drawArrays(GL.TRIANGLES, 0, 6)
    check.eq({gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[1], gl.readPixels(3, 3, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[1]},
        {255, 0}, "only the first triangle is left")
    gl.bufferData(GL.ARRAY_BUFFER, 12, {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1}, GL.STATIC_DRAW)
    gl.clear(GL.COLOR_BUFFER_BIT)
    gl.uniform4f(color, 0, 1, 0, 1)
    gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3, {3, 4, 5})
    check.eq({gl.readPixels(3, 3, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[2], gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[2]},
        {255, 0}, "indices from a table")
    gl.drawElements(GL.TRIANGLES, 3, 0x1406, 3, {0, 1, 2})
    check.eq(gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[2], 0, "an index type GL has no use for draws nothing")
    gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_INT, 0)
    check.eq(gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)[2], 0, "no element buffer and no table: nothing")
    check.truthy(errorOf(gl.drawElements, GL.TRIANGLES, 6, GL.UNSIGNED_BYTE, 3, {0, 1, 2}):find("reads 6", 1, true),
        "a count beyond the index table is refused")
    local elements = gl._createBuffer()
    gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, elements)
    gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, 1, {0}, GL.STATIC_DRAW)
    check.truthy(errorOf(gl.drawElements, GL.TRIANGLES, 6, GL.UNSIGNED_SHORT, 0):find("reads 6", 1, true),
        "a count beyond the element buffer is refused")
    gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0)
    gl._deleteBuffer(elements)

    -- A vertex array outside a buffer is never drawn from.
    gl._bindBuffer(GL.ARRAY_BUFFER, 0)
    check.truthy(errorOf(gl.vertexAttribPointer, 0, 2, GL.FLOAT, false, 0, 0):find("no array buffer", 1, true),
        "no pointer without an array buffer")
    gl.disableVertexAttribArray(0)
    -- Attribute 15 never had a buffer: enabled, it would read client memory at 0.
    gl.enableVertexAttribArray(15)
    check.truthy(errorOf(gl.drawArrays, GL.TRIANGLES, 0, 3):find("attribute 15 is enabled without an array buffer", 1,
        true), "an enabled array outside a buffer is never drawn from")
    gl.disableVertexAttribArray(15)
end)
host.tick(1)
node:unregisterScriptDrawHandler()
check.truthy(quad ~= nil, "the handler ran to its end")

-- Pixel rectangles: what GL writes or reads under the current alignment.
check.truthy(errorOf(gl.readPixels, 0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, 63):find("takes 64", 1, true),
    "readPixels refuses a buffer one byte short")
check.truthy(errorOf(gl.readPixels, 0, 0, 3, 2, GL.RGB, GL.UNSIGNED_BYTE, 18):find("takes 21", 1, true),
    "rows padded to the pack alignment")
gl.pixelStorei(GL.PACK_ALIGNMENT, 1)
check.eq(#gl.readPixels(0, 0, 3, 2, GL.RGB, GL.UNSIGNED_BYTE, 18), 18, "alignment 1: 18 bytes do")
gl.pixelStorei(GL.PACK_ALIGNMENT, 4)
check.eq(select("#", gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, -1)), 0, "a negative length: nothing")
check.truthy(errorOf(gl._texImage2D, GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, 60, pixels)
    :find("takes 64", 1, true), "texImage2D refuses a short image")
check.truthy(errorOf(gl._texSubImage2D, GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, 10)
    :find("takes 64", 1, true), "texSubImage2D too")
check.truthy(errorOf(gl.compressedTexImage2D, GL.TEXTURE_2D, 0, GL.ETC1, 4, 4, 0, 8, 1, {0}):find("reads 8", 1, true),
    "compressed data shorter than its stated size")
check.truthy(errorOf(gl.compressedTexSubImage2D, GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.ETC1, 8, 1, {0}):find("reads 8", 1,
    true), "and for a sub-image")
check.truthy(errorOf(gl.bufferData, GL.ARRAY_BUFFER, -1, {}, GL.STATIC_DRAW):find("out of range", 1, true),
    "a negative count")

-- Queries on objects GL does not know: empty results.
check.eq({gl._getProgramInfoLog(99999), gl._getShaderInfoLog(99999), gl._getShaderSource(99999)}, {"", "", ""},
    "empty texts")
check.eq({gl._getActiveUniform(99999, 0)}, {-1, -1, ""}, "no active uniform")
check.eq(gl._getAttachedShaders(99999), {}, "no shaders")
while gl.getError() ~= 0 do end

-- Numbers and flags reach GL as given.
gl.blendColor(0.5, 0.5, 0.5, 0.5)
local blending = gl.isEnabled(0x0BE2)
gl.disable(0x0BE2)
check.eq(gl.isEnabled(0x0BE2), false, "blending off")
gl.enable(0x0BE2)
check.eq(gl.isEnabled(0x0BE2), true, "blending on")
if not blending then gl.disable(0x0BE2) end
local extensions = gl.getSupportedExtensions()
check.truthy(#extensions > 0 and type(extensions[1]) == "string" and not extensions[1]:find(" ", 1, true),
    "extension names without blanks")

-- Clean up.
gl._deleteFramebuffer(framebuffer)
gl._deleteTexture(texture)
gl._deleteBuffer(quad)
gl._useProgram(0)
gl.detachShader(program, vs)
gl._deleteProgram(program)
gl._deleteProgram(painter)
gl._deleteShader(vs)
gl._deleteShader(fs)
check.eq(gl.isFramebuffer(framebuffer), false, "deleted")
check.eq(gl.getError(), 0, "no GL error left behind")
host.tick(1)
