/*
 * Checks that a MeshCommand initialised again with new inputs gets the same material id as a new
 * command given those same inputs, so nothing from an earlier init leaks into the id. Each case
 * runs once on a fresh command and once on a single reused command. The reused command is then set
 * back to the base inputs, and its id must return to the base id.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/math/Mat4.h"
#include "renderer/MeshCommand.h"

using namespace tessera;

namespace {

// Pointers and names only serve as hash keys here; nothing is drawn.
GLProgramState* fakeState(uintptr_t value) { return reinterpret_cast<GLProgramState*>(value); }

} // namespace

TEST(MeshCommand, AReusedCommandHasTheMaterialIdOfAFreshOneWithTheSameInputs)
{
    struct Inputs
    {
        const char* what;
        uintptr_t material;
        GLuint texture;
        uintptr_t state;
        uintptr_t block;
        GLuint vertexBuffer;
        GLuint indexBuffer;
    };
    // Picks the material overload when a material pointer is non-zero and the texture, state and
    // block overload otherwise. The reused command gets a translated matrix while the fresh one
    // gets identity, so equal ids also show that the model-view plays no part in the id.
    auto initWith = [](MeshCommand& command, const Inputs& in, const Mat4& mv) {
        if (in.material)
            command.init(0, reinterpret_cast<Material*>(in.material), in.vertexBuffer, in.indexBuffer, GL_TRIANGLES,
                         GL_UNSIGNED_SHORT, 6, mv, 0);
        else
            command.init(0, in.texture, fakeState(in.state), reinterpret_cast<RenderState::StateBlock*>(in.block),
                         in.vertexBuffer, in.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, mv, 0);
    };
    const Inputs base{"base", 0, 3, 0x10, 0x20, 5, 6};
    // The "a material" case switches overload, and "all zero" passes a null state, a null block
    // and buffer 0. After the base inputs, the reused command must still match a fresh one in both
    // cases.
    const Inputs cases[] = {
        {"same inputs", 0, 3, 0x10, 0x20, 5, 6},
        {"other texture", 0, 4, 0x10, 0x20, 5, 6},
        {"other program state", 0, 3, 0x11, 0x20, 5, 6},
        {"other state block", 0, 3, 0x10, 0x21, 5, 6},
        {"other vertex buffer", 0, 3, 0x10, 0x20, 7, 6},
        {"other index buffer", 0, 3, 0x10, 0x20, 5, 7},
        {"a material", 0x30, 0, 0, 0, 5, 6},
        {"all zero", 0, 0, 0, 0, 0, 0},
    };
    Mat4 moved;
    moved.m[12] = 50;
    MeshCommand reused;
    initWith(reused, base, Mat4::IDENTITY);
    const uint32_t baseID = reused.getMaterialID();
    for (const Inputs& c : cases)
    {
        MeshCommand fresh;
        initWith(fresh, c, Mat4::IDENTITY);
        initWith(reused, c, moved);
        EXPECT_EQ(reused.getMaterialID(), fresh.getMaterialID()) << c.what;
        initWith(reused, base, Mat4::IDENTITY);
        EXPECT_EQ(reused.getMaterialID(), baseID) << "back from " << c.what;
    }
}
