#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {

class Pass;
class Texture2D;

// Fixed-function GL state (blending, culling, depth) shared by materials,
// techniques and passes: a pass draws with its own block over its technique's
// over its material's.
class RenderState : public Ref
{
public:
    // Values are the GL enumerations.
    enum class Blend : uint32_t
    {
        ZERO = 0,
        ONE = 1,
        SRC_COLOR = 0x0300,
        ONE_MINUS_SRC_COLOR = 0x0301,
        SRC_ALPHA = 0x0302,
        ONE_MINUS_SRC_ALPHA = 0x0303,
        DST_ALPHA = 0x0304,
        ONE_MINUS_DST_ALPHA = 0x0305,
        DST_COLOR = 0x0306,
        ONE_MINUS_DST_COLOR = 0x0307,
        SRC_ALPHA_SATURATE = 0x0308,
        CONSTANT_ALPHA = 0x8003,
        ONE_MINUS_CONSTANT_ALPHA = 0x8004,
    };

    enum class DepthFunction : uint32_t
    {
        NEVER = 0x0200,
        LESS = 0x0201,
        EQUAL = 0x0202,
        LEQUAL = 0x0203,
        GREATER = 0x0204,
        NOTEQUAL = 0x0205,
        GEQUAL = 0x0206,
        ALWAYS = 0x0207,
    };

    enum class CullFaceSide : uint32_t
    {
        FRONT = 0x0404,
        BACK = 0x0405,
        FRONT_AND_BACK = 0x0408,
    };

    enum class FrontFace : uint32_t
    {
        CW = 0x0900,
        CCW = 0x0901,
    };

    class StateBlock : public Ref
    {
    public:
        // One bit per state, set while the block's value differs from the default.
        enum : uint64_t
        {
            RS_BLEND = 0x1,
            RS_BLEND_FUNC = 0x2,
            RS_CULL_FACE = 0x4,
            RS_DEPTH_TEST = 0x8,
            RS_DEPTH_WRITE = 0x10,
            RS_DEPTH_FUNC = 0x20,
            RS_CULL_FACE_SIDE = 0x40,
            RS_FRONT_FACE = 0x800,
            RS_ALL_ONES = 0xFFFFFFFFFFFFFFFFull,
        };

        // The GL state currently set, kept by everything that changes it
        // directly; exists between RenderState::initialize and finalize.
        static StateBlock* _defaultState;

        static StateBlock* create();

        // restore(own bits), then bindNoRestore().
        void bind();
        // Sets the GL state of every modified state of this block that differs
        // from the current one.
        void bindNoRestore();
        // Returns every state modified in the default block and not in
        // `stateOverrideBits` to its default.
        static void restore(uint64_t stateOverrideBits);

        // A state by its file key ("blend", "blendSrc", "depthFunc" ...).
        void setState(const std::string& name, const std::string& value);

        void setBlend(bool enabled);
        void setBlendSrc(Blend blend);
        void setBlendDst(Blend blend);
        void setCullFace(bool enabled);
        void setCullFaceSide(CullFaceSide side);
        void setFrontFace(FrontFace winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(DepthFunction func);

        bool isBlend() const { return _blendEnabled; }
        Blend getBlendSrc() const { return _blendSrc; }
        Blend getBlendDst() const { return _blendDst; }
        bool isCullFace() const { return _cullFaceEnabled; }
        CullFaceSide getCullFaceSide() const { return _cullFaceSide; }
        FrontFace getFrontFace() const { return _frontFace; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        DepthFunction getDepthFunction() const { return _depthFunction; }
        uint64_t getModifiedBits() const { return _bits; }

        // Copies every field, the modified bits included.
        void cloneInto(StateBlock* state) const;

        uint32_t getHash() const { return 0x12345678; }
        bool isDirty() const { return true; }

        StateBlock() = default;
        ~StateBlock() override = default;

    protected:
        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        DepthFunction _depthFunction = DepthFunction::LESS;
        bool _blendEnabled = true;
        Blend _blendSrc = Blend::ONE;
        Blend _blendDst = Blend::ZERO;
        CullFaceSide _cullFaceSide = CullFaceSide::BACK;
        FrontFace _frontFace = FrontFace::CCW;
        // Carried and copied; nothing sets or binds them.
        bool _stencilTestEnabled = false;
        uint32_t _stencilWrite = 0xFFFFFFFFu;
        uint32_t _stencilFunction = 0x0207;
        int _stencilFunctionRef = 0;
        uint32_t _stencilFunctionMask = 0xFFFFFFFFu;
        uint32_t _stencilOpSfail = 0x1E00;
        uint32_t _stencilOpDpfail = 0x1E00;
        uint32_t _stencilOpDppass = 0x1E00;
        uint64_t _bits = 0;

    private:
        void markBit(uint64_t bit, bool differs);
    };

    // The default block; the Director calls these when it starts and resets.
    static void initialize();
    static void finalize();

    // Binds the states of `pass` (this render state) and its ancestors over the
    // defaults: the topmost ancestor's block first, this one's last.
    void bind(Pass* pass);

    // Null when `below` is this render state; else the first render state up
    // from this one whose parent is `below` or which has no parent.
    RenderState* getTopmost(RenderState* below);

    StateBlock* getStateBlock() const { return _state; }
    std::string getName() const { return _name; }
    // Bound on texture unit 0 when a pass binds; null by default.
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture (Texture2D::retain), releases the old one.
    void setTexture(Texture2D* texture);
    // Not retained: the link is weak, cleared when the parent goes. A parent
    // that is this state or one of its descendants is refused (log line).
    void setParent(RenderState* parent);
    RenderState* getParent() const { return _parent; }

protected:
    RenderState();
    ~RenderState() override;
    bool init(RenderState* parent);
    void cloneInto(RenderState* state) const;
    // Sets the parent link and its back-link, unchecked.
    void linkParent(RenderState* parent);

    uint32_t _hash = 0;
    bool _hashDirty = true;
    StateBlock* _state = nullptr;
    RenderState* _parent = nullptr;
    // The states whose parent this is: told when this one goes.
    std::vector<RenderState*> _dependents;
    std::string _name;
    Texture2D* _texture = nullptr;
};

} // namespace tessera
