/*
 * Render states form parent chains, and each link holds an optional texture and a state block. A
 * state block records its values and keeps a bit for each state that differs from the GL default.
 * A single static default block mirrors what the GL currently holds. bindNoRestore sends only the
 * values that differ from it and records them there. restore returns to their defaults those
 * recorded states that the next bind will not override. initialize has to create that block first:
 * until then, binding and restoring send nothing. The parsers turn script strings into state
 * values and log unknown ones.
 */
#include "renderer/RenderState.h"

#include <algorithm>
#include <cctype>

#include "core/Log.h"
#include "platform/GLHeaders.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace tessera {

// This block holds the values last sent to the GL, and its bits mark the states that are currently
// away from their defaults.
RenderState::StateBlock* RenderState::StateBlock::_defaultState = nullptr;

namespace {

// Upper-casing lets enum names such as "src_alpha" or "Less" match their table entries.
std::string upper(const std::string& value)
{
    std::string out = value;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// This check is case-sensitive: "TRUE" or "1" parse as false.
bool parseBoolean(const std::string& value) { return value == "true"; }

RenderState::Blend parseBlend(const std::string& value)
{
    static const struct
    {
        const char* name;
        RenderState::Blend blend;
    } kBlends[] = {
        {"ZERO", RenderState::Blend::ZERO},
        {"ONE", RenderState::Blend::ONE},
        {"SRC_COLOR", RenderState::Blend::SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", RenderState::Blend::ONE_MINUS_SRC_COLOR},
        {"SRC_ALPHA", RenderState::Blend::SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", RenderState::Blend::ONE_MINUS_SRC_ALPHA},
        {"DST_ALPHA", RenderState::Blend::DST_ALPHA},
        {"ONE_MINUS_DST_ALPHA", RenderState::Blend::ONE_MINUS_DST_ALPHA},
        {"DST_COLOR", RenderState::Blend::DST_COLOR},
        {"ONE_MINUS_DST_COLOR", RenderState::Blend::ONE_MINUS_DST_COLOR},
        {"SRC_ALPHA_SATURATE", RenderState::Blend::SRC_ALPHA_SATURATE},
        {"CONSTANT_ALPHA", RenderState::Blend::CONSTANT_ALPHA},
        {"ONE_MINUS_CONSTANT_ALPHA", RenderState::Blend::ONE_MINUS_CONSTANT_ALPHA},
    };
    const std::string key = upper(value);
    for (const auto& entry : kBlends)
    {
        if (key == entry.name)
            return entry.blend;
    }
    // An unknown blend name falls back to ONE.
    log("Unsupported blend value (%s). (Will default to BLEND_ONE if errors are treated as warnings)", value.c_str());
    return RenderState::Blend::ONE;
}

RenderState::CullFaceSide parseCullFaceSide(const std::string& value)
{
    const std::string key = upper(value);
    if (key == "BACK")
        return RenderState::CullFaceSide::BACK;
    if (key == "FRONT")
        return RenderState::CullFaceSide::FRONT;
    if (key == "FRONT_AND_BACK")
        return RenderState::CullFaceSide::FRONT_AND_BACK;
    log("Unsupported cull face side value (%s). Will default to BACK if errors are treated as warnings.",
        value.c_str());
    return RenderState::CullFaceSide::BACK;
}

RenderState::FrontFace parseFrontFace(const std::string& value)
{
    const std::string key = upper(value);
    if (key == "CCW")
        return RenderState::FrontFace::CCW;
    if (key == "CW")
        return RenderState::FrontFace::CW;
    log("Unsupported front face side value (%s). Will default to CCW if errors are treated as warnings.",
        value.c_str());
    return RenderState::FrontFace::CCW;
}

RenderState::DepthFunction parseDepthFunc(const std::string& value)
{
    static const struct
    {
        const char* name;
        RenderState::DepthFunction func;
    } kFunctions[] = {
        {"NEVER", RenderState::DepthFunction::NEVER},     {"LESS", RenderState::DepthFunction::LESS},
        {"EQUAL", RenderState::DepthFunction::EQUAL},     {"LEQUAL", RenderState::DepthFunction::LEQUAL},
        {"GREATER", RenderState::DepthFunction::GREATER}, {"NOTEQUAL", RenderState::DepthFunction::NOTEQUAL},
        {"GEQUAL", RenderState::DepthFunction::GEQUAL},   {"ALWAYS", RenderState::DepthFunction::ALWAYS},
    };
    const std::string key = upper(value);
    for (const auto& entry : kFunctions)
    {
        if (key == entry.name)
            return entry.func;
    }
    log("Unsupported depth function value (%s). Will default to DEPTH_LESS if errors are treated as warnings)",
        value.c_str());
    return RenderState::DepthFunction::LESS;
}

void setCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// --- RenderState -----------------------------------------------------------------------

RenderState::RenderState() = default;

RenderState::~RenderState()
{
    // The dependents' parent pointers are cleared, so no dependent walks up into freed memory.
    // This state is then removed from its own parent's list.
    for (RenderState* dependent : _dependents)
        dependent->_parent = nullptr;
    linkParent(nullptr);
    if (_texture)
        _texture->release();
    if (_state)
        _state->release();
}

void RenderState::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

// The parent's _dependents list is kept in step with _parent, so the destructor can reach every
// child.
void RenderState::linkParent(RenderState* parent)
{
    if (parent == _parent)
        return;
    if (_parent)
    {
        auto& siblings = _parent->_dependents;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
    }
    _parent = parent;
    if (_parent)
        _parent->_dependents.push_back(this);
}

void RenderState::setParent(RenderState* parent)
{
    // The walk goes up from the new parent and refuses to link if it meets this state. For
    // example, a material cannot take one of its own passes as its parent.
    for (RenderState* rs = parent; rs; rs = rs->_parent)
        TS_RETURN_VOID_IF(rs == this, "tessera: RenderState: setParent: a render state cannot be its own ancestor");
    linkParent(parent);
}

bool RenderState::init(RenderState* parent)
{
    linkParent(parent);
    // A second init keeps the existing block. create returns the block autoreleased, so this
    // retain is the state's own reference.
    if (!_state)
    {
        _state = StateBlock::create();
        if (!_state)
            return false;
        _state->retain();
    }
    return true;
}

void RenderState::initialize()
{
    // Calling this again does nothing while the default block exists.
    if (!StateBlock::_defaultState)
    {
        StateBlock::_defaultState = StateBlock::create();
        if (StateBlock::_defaultState)
            StateBlock::_defaultState->retain();
    }
}

void RenderState::finalize()
{
    if (StateBlock::_defaultState)
        StateBlock::_defaultState->release();
    StateBlock::_defaultState = nullptr;
}

void RenderState::bind(Pass* /*pass*/)
{
    if (_texture)
        GL::bindTexture2D(_texture->getName());

    // Bits that any link in the chain sets are left alone by restore, since a block below will set
    // them. For example, if the pass sets depthFunc and the material sets cullFace, restore resets
    // every other changed state but not those two.
    uint64_t stateOverrideBits = _state ? _state->getModifiedBits() : 0;
    for (RenderState* rs = _parent; rs; rs = rs->_parent)
    {
        if (rs->_state)
            stateOverrideBits |= rs->_state->getModifiedBits();
    }
    StateBlock::restore(stateOverrideBits);

    // getTopmost(below) returns the link whose parent is below, so binding runs from the top of
    // the chain down. In a pass, technique and material chain, the material is bound first and the
    // pass last, so the pass's values win.
    for (RenderState* rs = getTopmost(nullptr); rs; rs = getTopmost(rs))
    {
        if (rs->_state)
            rs->_state->bindNoRestore();
    }
}

RenderState* RenderState::getTopmost(RenderState* below)
{
    // This ends the walk once this state, the lowest link, has been bound.
    if (below == this)
        return nullptr;
    RenderState* rs = this;
    while (rs)
    {
        if (rs->_parent == below || rs->_parent == nullptr)
            return rs;
        rs = rs->_parent;
    }
    return nullptr;
}

void RenderState::cloneInto(RenderState* state) const
{
    // Values are copied only when both blocks exist. Dependents are not copied, and the target
    // joins this state's parent.
    if (_state && state->_state)
        _state->cloneInto(state->_state);
    state->_name = _name;
    state->setTexture(_texture);
    state->linkParent(_parent);
}

// --- StateBlock --------------------------------------------------------------------------

RenderState::StateBlock* RenderState::StateBlock::create()
{
    auto* state = new (std::nothrow) StateBlock();
    // The block is autoreleased, so a caller that keeps it must retain it.
    if (state)
        state->autorelease();
    return state;
}

// A bit is set when the value differs from the GL default and cleared when the value returns to
// it.
void RenderState::StateBlock::markBit(uint64_t bit, bool differs)
{
    if (differs)
        _bits |= bit;
    else
        _bits &= ~bit;
}

void RenderState::StateBlock::bind()
{
    // The restore first resets every changed state that this block does not set, and then applies
    // this block's own values.
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore()
{
    StateBlock* current = _defaultState;
    if (!current)
        return;

    // A value is sent only when this block modifies that state and the GL holds something
    // different, so repeated binds of the same values cost no GL calls.
    if ((_bits & RS_BLEND) && _blendEnabled != current->_blendEnabled)
    {
        setCapability(GL_BLEND, _blendEnabled);
        current->_blendEnabled = _blendEnabled;
    }
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != current->_blendSrc || _blendDst != current->_blendDst))
    {
        // The state cache records the pair (and the blend switch it implies)
        // in the default block itself.
        GL::blendFunc(static_cast<GLenum>(_blendSrc), static_cast<GLenum>(_blendDst));
        current->_blendSrc = _blendSrc;
        current->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != current->_cullFaceEnabled)
    {
        setCapability(GL_CULL_FACE, _cullFaceEnabled);
        current->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != current->_cullFaceSide)
    {
        glCullFace(static_cast<GLenum>(_cullFaceSide));
        current->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != current->_frontFace)
    {
        glFrontFace(static_cast<GLenum>(_frontFace));
        current->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != current->_depthTestEnabled)
    {
        setCapability(GL_DEPTH_TEST, _depthTestEnabled);
        current->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != current->_depthWriteEnabled)
    {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        current->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != current->_depthFunction)
    {
        glDepthFunc(static_cast<GLenum>(_depthFunction));
        current->_depthFunction = _depthFunction;
    }
    // The default block builds up the bits of every state that has been sent. restore clears them
    // one by one as it resets each state.
    current->_bits |= _bits;
}

void RenderState::StateBlock::restore(uint64_t stateOverrideBits)
{
    StateBlock* current = _defaultState;
    if (!current)
        return;
    // Nothing is reset when every changed state is about to be overridden anyway.
    if ((current->_bits & ~stateOverrideBits) == 0)
        return;
    auto pending = [&](uint64_t bit) { return (current->_bits & bit) && !(stateOverrideBits & bit); };

    if (pending(RS_BLEND))
    {
        // The defaults are blending on with ONE, ZERO, culling off on the BACK side, CCW front
        // faces, depth test on, depth write off, and LESS.
        glEnable(GL_BLEND);
        current->_bits &= ~RS_BLEND;
        current->_blendEnabled = true;
    }
    if (pending(RS_BLEND_FUNC))
    {
        // The cache sends ONE, ZERO as "blending off" and skips it when it
        // already holds that pair; blending may just have been switched back on
        // above over an older function, so the function is sent as well.
        GL::blendFunc(GL_ONE, GL_ZERO);
        glBlendFunc(GL_ONE, GL_ZERO);
        current->_bits &= ~RS_BLEND_FUNC;
        current->_blendSrc = Blend::ONE;
        current->_blendDst = Blend::ZERO;
    }
    if (pending(RS_CULL_FACE))
    {
        glDisable(GL_CULL_FACE);
        current->_bits &= ~RS_CULL_FACE;
        current->_cullFaceEnabled = false;
    }
    if (pending(RS_CULL_FACE_SIDE))
    {
        glCullFace(GL_BACK);
        current->_bits &= ~RS_CULL_FACE_SIDE;
        current->_cullFaceSide = CullFaceSide::BACK;
    }
    if (pending(RS_FRONT_FACE))
    {
        glFrontFace(GL_CCW);
        current->_bits &= ~RS_FRONT_FACE;
        current->_frontFace = FrontFace::CCW;
    }
    if (pending(RS_DEPTH_TEST))
    {
        glEnable(GL_DEPTH_TEST);
        current->_bits &= ~RS_DEPTH_TEST;
        current->_depthTestEnabled = true;
    }
    if (pending(RS_DEPTH_WRITE))
    {
        // Depth writes are off by default, so an unmodified block leaves the depth buffer
        // unwritten.
        glDepthMask(GL_FALSE);
        current->_bits &= ~RS_DEPTH_WRITE;
        current->_depthWriteEnabled = false;
    }
    if (pending(RS_DEPTH_FUNC))
    {
        glDepthFunc(GL_LESS);
        current->_bits &= ~RS_DEPTH_FUNC;
        current->_depthFunction = DepthFunction::LESS;
    }
}

void RenderState::StateBlock::setState(const std::string& name, const std::string& value)
{
    // State names are case-sensitive here, although most of the values are not.
    if (name == "blend")
        setBlend(parseBoolean(value));
    else if (name == "blendSrc")
        setBlendSrc(parseBlend(value));
    else if (name == "blendDst")
        setBlendDst(parseBlend(value));
    else if (name == "cullFace")
        setCullFace(parseBoolean(value));
    else if (name == "cullFaceSide")
        setCullFaceSide(parseCullFaceSide(value));
    else if (name == "frontFace")
        setFrontFace(parseFrontFace(value));
    else if (name == "depthTest")
        setDepthTest(parseBoolean(value));
    else if (name == "depthWrite")
        setDepthWrite(parseBoolean(value));
    else if (name == "depthFunc")
        setDepthFunction(parseDepthFunc(value));
    else
        log("Unsupported render state string '%s'.", name.c_str());
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    _blendEnabled = enabled;
    // Blending is on by default, so this bit marks a block that turns it off.
    markBit(RS_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendSrc(Blend blend)
{
    _blendSrc = blend;
    // The bit follows the pair as a whole. For example, a src of SRC_ALPHA sets it, and a later
    // src of ONE with dst still ZERO clears it.
    markBit(RS_BLEND_FUNC, _blendSrc != Blend::ONE || _blendDst != Blend::ZERO);
}

void RenderState::StateBlock::setBlendDst(Blend blend)
{
    _blendDst = blend;
    markBit(RS_BLEND_FUNC, _blendSrc != Blend::ONE || _blendDst != Blend::ZERO);
}

void RenderState::StateBlock::setCullFace(bool enabled)
{
    _cullFaceEnabled = enabled;
    // Culling is off by default, so this bit marks a block that turns it on.
    markBit(RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(CullFaceSide side)
{
    _cullFaceSide = side;
    markBit(RS_CULL_FACE_SIDE, side != CullFaceSide::BACK);
}

void RenderState::StateBlock::setFrontFace(FrontFace winding)
{
    _frontFace = winding;
    markBit(RS_FRONT_FACE, winding != FrontFace::CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    _depthTestEnabled = enabled;
    // Depth testing is on by default, so this bit marks a block that turns it off.
    markBit(RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    _depthWriteEnabled = enabled;
    // Depth writes are off by default, so this bit marks a block that turns them on.
    markBit(RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(DepthFunction func)
{
    _depthFunction = func;
    markBit(RS_DEPTH_FUNC, func != DepthFunction::LESS);
}

void RenderState::StateBlock::cloneInto(StateBlock* state) const
{
    state->_cullFaceEnabled = _cullFaceEnabled;
    state->_depthTestEnabled = _depthTestEnabled;
    state->_depthWriteEnabled = _depthWriteEnabled;
    state->_depthFunction = _depthFunction;
    state->_blendEnabled = _blendEnabled;
    state->_blendSrc = _blendSrc;
    state->_blendDst = _blendDst;
    state->_cullFaceSide = _cullFaceSide;
    state->_frontFace = _frontFace;
    state->_stencilTestEnabled = _stencilTestEnabled;
    state->_stencilWrite = _stencilWrite;
    state->_stencilFunction = _stencilFunction;
    state->_stencilFunctionRef = _stencilFunctionRef;
    state->_stencilFunctionMask = _stencilFunctionMask;
    state->_stencilOpSfail = _stencilOpSfail;
    state->_stencilOpDpfail = _stencilOpDpfail;
    state->_stencilOpDppass = _stencilOpDppass;
    // The bits are copied along with the values, so the copy binds exactly the states that the
    // source does.
    state->_bits = _bits;
}

} // namespace tessera
