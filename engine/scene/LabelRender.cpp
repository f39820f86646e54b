// Label rendering: quads from the laid-out letters, the letter sprites handed
// to scripts, visiting and drawing, colours, the system-font sprites.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/VertexTypes.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Camera.h"
#include "scene/DrawNode.h"
#include "scene/FontAtlas.h"
#include "scene/Label.h"
#include "scene/SpriteBatchNode.h"

namespace tessera {

namespace {

// The texture a label's program state is made with: the atlas's first page.
Texture2D* _getTexture(const Label* label)
{
    FontAtlas* atlas = label->getFontAtlas();
    if (!atlas || atlas->getTextures().empty())
        return nullptr;
    // Page 0 is preferred, otherwise the first entry in the texture collection.
    if (Texture2D* first = atlas->getTexture(0))
        return first;
    return atlas->getTextures().begin()->second;
}

void setQuadColor(V3F_C4B_T2F_Quad& quad, const Color4B& color)
{
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;
}

Color4B premultiplied(Color4B color, bool modify)
{
    if (modify)
    {
        // Each channel is multiplied by alpha. For example, r 200 with a 128 gives 200·128/255 ≈
        // 100.4, truncated to 100.
        color.r = static_cast<uint8_t>(color.r * color.a / 255.0f);
        color.g = static_cast<uint8_t>(color.g * color.a / 255.0f);
        color.b = static_cast<uint8_t>(color.b * color.a / 255.0f);
    }
    return color;
}

} // namespace

// --- LabelLetter ---------------------------------------------------------------------------------------

LabelLetter* LabelLetter::create()
{
    return createWith(new (std::nothrow) LabelLetter(), [](LabelLetter* letter) {
        if (!letter->Sprite::init())
            return false;
        // The sprite itself stays hidden; a letter's visibility lives in `_letterVisible` and is
        // expressed as the alpha of its quad in the label's atlas.
        letter->Sprite::setVisible(false);
        return true;
    });
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith(new (std::nothrow) LabelLetter(), [&](LabelLetter* letter) {
        if (!letter->initWithTexture(texture, rect, rotated))
            return false;
        letter->Sprite::setVisible(false);
        return true;
    });
}

void LabelLetter::setVisible(bool visible)
{
    // Hiding writes zero alpha into the shared quad instead of hiding the node.
    _letterVisible = visible;
    updateColor();
}

// Nothing is drawn here; the letter's quad is drawn by the label with its batch.
void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

bool LabelLetter::ownsQuad() const
{
    // A letter with no quad (index -1), or with an index past the atlas's current quads, updates
    // only its own copy.
    return _textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads();
}

void LabelLetter::updateTransform()
{
    // Moved through Node's setters (which only mark the transform) or re-pointed
    // by the label (which marks the sprite dirty). Letters are never visited,
    // so the transform mark is cleared here.
    if (isDirty() || _transformUpdated)
    {
        _transformUpdated = false;
        _transformToBatch = getNodeToParentTransform();
        const float* m = _transformToBatch.m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        // The corners come from the 2D part of the node-to-parent matrix. For example, with
        // identity rotation and scale and a translation of (10, 20), an 8×12 rect at offset 0
        // gives bl (10, 20) and tr (18, 32).
        _quad.bl.vertices = Vec3(m[12] + x1 * m[0] + y1 * m[4], m[13] + x1 * m[1] + y1 * m[5], z);
        _quad.br.vertices = Vec3(m[12] + x2 * m[0] + y1 * m[4], m[13] + x2 * m[1] + y1 * m[5], z);
        _quad.tl.vertices = Vec3(m[12] + x1 * m[0] + y2 * m[4], m[13] + x1 * m[1] + y2 * m[5], z);
        _quad.tr.vertices = Vec3(m[12] + x2 * m[0] + y2 * m[4], m[13] + x2 * m[1] + y2 * m[5], z);
        if (ownsQuad())
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
        _director->setDirtyDraw();
    }
    Node::updateTransform();
}

void LabelLetter::writeColor()
{
    if (!_textureAtlas)
        return;
    // Hidden letters keep their colour but get zero alpha.
    const uint8_t opacity = _letterVisible ? _displayedOpacity : 0;
    setQuadColor(_quad, premultiplied(Color4B(_displayedColor, opacity), _opacityModifyRGB));
    if (ownsQuad())
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

void LabelLetter::updateColor()
{
    if (!_textureAtlas)
        return;
    // Unlike `writeColor` alone, this also asks the director to redraw.
    writeColor();
    _director->setDirtyDraw();
}

// --- quads -----------------------------------------------------------------------------------------------

float Label::letterScale() const
{
    // A sized BMFont uses `_bmfontScale`. Any other label gets 0 when `_bmFontSize` is within
    // `FLT_EPSILON` of zero, and 1 otherwise.
    if (_currentLabelType == LabelType::BMFONT && _bmFontSize > 0.0f)
        return _bmfontScale;
    return std::fabs(_bmFontSize) < FLT_EPSILON ? 0.0f : 1.0f;
}

bool Label::updateQuads()
{
    // All quads on every page are cleared and refilled in letter order, so atlas indices are
    // renumbered on each call.
    for (SpriteBatchNode* batchNode : _batchNodes)
        batchNode->getTextureAtlas()->removeAllQuads();
    if (!_reusedLetter || !_fontAtlas)
        return true;

    const float scale = letterScale();
    const int count = std::min(_lengthOfString, static_cast<int>(_lettersInfo.size()));
    FontLetterDefinition letterDef;
    for (int index = 0; index < count; ++index)
    {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid || !_fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef))
            continue;
        // Letters on a page with no batch node are skipped.
        if (letterDef.textureID < 0 || static_cast<size_t>(letterDef.textureID) >= _batchNodes.size())
            continue;

        _reusedRect = Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
        float py = info.positionY + _letterOffsetY;
        // With a fixed height, a letter above the clip top loses its top rows. For example, py 110
        // against a top of 100 gives a clip of 10: V moves down 10, the height shrinks by 10 and
        // py becomes 100. A letter reaching below the clip bottom is cut there, or to nothing when
        // its top is already below.
        if (_labelHeight > 0.0f)
        {
            if (py > _tailoredTopY)
            {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            if (py - letterDef.height * _bmfontScale < _tailoredBottomY)
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
        }

        const float lineOffsetX = static_cast<size_t>(info.lineIndex) < _linesOffsetX.size()
                                      ? _linesOffsetX[static_cast<size_t>(info.lineIndex)]
                                      : 0.0f;
        if (_labelWidth > 0.0f)
        {
            // The horizontal clamp test uses the glyph's centre plus the line's alignment offset.
            const float px = info.positionX + letterDef.width / 2.0f * _bmfontScale + lineOffsetX;
            if (isHorizontalClamped(px, info.lineIndex))
            {
                // CLAMP, and the second SHRINK pass, hide the letter by zeroing its width. In the
                // first SHRINK pass, a box wider than the glyph makes the call fail so shrinking
                // is tried; a box narrower than one glyph only hides the letter.
                if (_overflow == Overflow::CLAMP || (_overflow == Overflow::SHRINK && _clampInsteadOfShrink))
                    _reusedRect.size.width = 0.0f;
                else if (_overflow == Overflow::SHRINK)
                {
                    if (_contentSize.width > letterDef.width)
                        return false;
                    _reusedRect.size.width = 0.0f;
                }
            }
        }

        // Letters clipped to nothing get no quad.
        if (_reusedRect.size.height > 0.0f && _reusedRect.size.width > 0.0f)
        {
            // The one reusable sprite is moved onto each letter in turn. Its quad is inserted at
            // the end of that page's atlas, and the index is recorded so a letter sprite handed
            // out later writes to the same quad.
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(info.positionX + lineOffsetX, py);
            _reusedLetter->setScale(scale);
            SpriteBatchNode* batchNode = _batchNodes[static_cast<size_t>(letterDef.textureID)];
            info.atlasIndex = static_cast<int>(batchNode->getTextureAtlas()->getTotalQuads());
            batchNode->insertQuadFromSprite(_reusedLetter, info.atlasIndex);
        }
    }
    return true;
}

void Label::updateLabelLetters()
{
    if (_letters.empty())
        return;
    const float scale = letterScale();
    FontLetterDefinition letterDef;
    for (auto it = _letters.begin(); it != _letters.end();)
    {
        const int index = it->first;
        LabelLetter* letter = it->second;
        // Sprites for letters past the end of the text are removed and forgotten.
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size())
        {
            Node::removeChild(letter, true);
            it = _letters.erase(it);
            continue;
        }
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        // Letter sprites that were handed out are pointed again at their glyph's page, rect and
        // new quad index after each layout.
        if (info.valid && _fontAtlas && _fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef) &&
            letterDef.textureID >= 0 && static_cast<size_t>(letterDef.textureID) < _batchNodes.size())
        {
            TextureAtlas* atlas = _batchNodes[static_cast<size_t>(letterDef.textureID)]->getTextureAtlas();
            letter->setTextureAtlas(atlas);
            letter->setTexture(_fontAtlas->getTexture(letterDef.textureID));
            if (letterDef.width > 0.0f && letterDef.height > 0.0f)
            {
                letter->setTextureRect(Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height), false,
                                       Size(letterDef.width, letterDef.height));
                letter->setTextureAtlas(atlas);
                letter->setAtlasIndex(info.atlasIndex);
            }
            else
            {
                // Glyphs with no area are detached from the atlas, so their later updates touch no
                // quad.
                letter->setTextureAtlas(nullptr);
            }
            const float lineOffsetX = static_cast<size_t>(info.lineIndex) < _linesOffsetX.size()
                                          ? _linesOffsetX[static_cast<size_t>(info.lineIndex)]
                                          : 0.0f;
            // The sprite is placed at the glyph's centre.
            letter->setPosition(info.positionX + letterDef.width / 2.0f + lineOffsetX,
                                info.positionY - letterDef.height / 2.0f + _letterOffsetY);
        }
        else
        {
            letter->setTextureAtlas(nullptr);
        }
        letter->setScale(scale);
        ++it;
    }
}

Sprite* Label::getLetter(int letterIndex)
{
    // System-font text is a single texture, so there are no per-letter sprites.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE)
        return nullptr;
    // The layout is brought up to date first so indices match the current text.
    if (_contentDirty)
        updateContent();
    if (_textSprite || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size() || !_fontAtlas)
        return nullptr;
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    // Letters with no quad (no glyph, or clipped to nothing) have no sprite.
    if (!info.valid || info.atlasIndex < 0)
        return nullptr;
    auto found = _letters.find(letterIndex);
    // Each index gets one sprite, cached until it falls past the end of the text.
    if (found != _letters.end())
        return found->second;

    FontLetterDefinition letterDef;
    LabelLetter* letter = nullptr;
    if (_fontAtlas->getLetterDefinitionForChar(info.utf32Char, letterDef) && letterDef.width > 0.0f &&
        letterDef.height > 0.0f && letterDef.textureID >= 0 &&
        static_cast<size_t>(letterDef.textureID) < _batchNodes.size())
    {
        updateBMFontScale();
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(letterDef.textureID),
                                                Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height));
        // The sprite is bound to the glyph's page and quad index so its moves and colours edit
        // that quad.
        if (letter)
        {
            letter->setTextureAtlas(_batchNodes[static_cast<size_t>(letterDef.textureID)]->getTextureAtlas());
            letter->setAtlasIndex(info.atlasIndex);
            const float lineOffsetX = static_cast<size_t>(info.lineIndex) < _linesOffsetX.size()
                                          ? _linesOffsetX[static_cast<size_t>(info.lineIndex)]
                                          : 0.0f;
            letter->setPosition(info.positionX + _bmfontScale * letterDef.width / 2.0f + lineOffsetX,
                                _letterOffsetY + info.positionY - _bmfontScale * letterDef.height / 2.0f);
            // The letter starts in the label's colour, not white.
            letter->updateDisplayedColor(_displayedColor);
            // The letter takes the label's own opacity.
            letter->setOpacity(_realOpacity);
            letter->setScale(letterScale());
        }
    }
    else
    {
        // Otherwise a textureless letter is made so the index still has a sprite.
        letter = LabelLetter::create();
    }
    if (!letter)
        return nullptr;
    // The sprite becomes a child and is kept in `_letters`; `updateLabelLetters` moves it again
    // after each layout.
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

// --- programs ----------------------------------------------------------------------------------------------

void Label::updateShaderProgram()
{
    GLProgramState* state = nullptr;
    switch (_currLabelEffect)
    {
    // NORMAL picks the distance-field program, then the A8 program, then the program with the
    // model-view matrix when a shadow is on, and otherwise the one without it.
    case LabelEffect::NORMAL:
        if (_useDistanceField)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);
        else if (_useA8Shader)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
        else if (_shadowEnabled)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                 _getTexture(this));
        else
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                                                                 _getTexture(this));
        break;
    case LabelEffect::OUTLINE:
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE);
        break;
    case LabelEffect::GLOW:
        // GLOW without a distance field leaves the current program in place.
        if (_useDistanceField)
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
        break;
    // Any other effect leaves both the program and the uniform locations unchanged.
    default:
        return;
    }
    if (state)
        setGLProgramState(state);
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    // Uniform locations are cached for `onDraw` and `onDrawShadow`; the text colour is looked up
    // for every effect handled above.
    if (_currLabelEffect == LabelEffect::OUTLINE)
    {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
        _uniformEffectType = program->getUniformLocation("u_effectType");
    }
    else if (_currLabelEffect == LabelEffect::GLOW && state)
    {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

// --- visit and draw ----------------------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible label, or one with no text and no children, is skipped.
    if (!_visible || (_utf8Text.empty() && _children.empty()))
        return;

    // Layout and rasterising happen lazily here, once per dirty visit.
    if (_systemFontDirty || _contentDirty)
    {
        _director->setDirtyDraw();
        updateContent();
    }
    else if (_shadowDirty || _blendFuncDirty)
    {
        _director->setDirtyDraw();
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow matrix is rebuilt only when the shadow changed or the transform is dirty. The
    // position is shifted by the offset in the caller's units (for example, stored (2, -2) at
    // factor 2 moves by (4, -4)). The matrix is built, and then the position is restored and the
    // node's own matrix recomputed.
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & VISIT_DIRTY_MASK)))
    {
        // The node moved by the shadow offset (in the caller's units), only for
        // this matrix: the visit flags are left alone.
        const Vec2 offset(_shadowOffset.width * _scaleDownFactor, _shadowOffset.height * _scaleDownFactor);
        _position += offset;
        _transformDirty = _inverseDirty = true;
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_shadowTransform);
        _position -= offset;
        _transformDirty = _inverseDirty = true;
        getNodeToParentTransform();
        _shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // With no children, no system-font sprite and no camera seeing it, nothing remains to visit.
    if (_children.empty() && !_textSprite && !visibleByCamera)
        return;

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty())
    {
        // Children with negative z are drawn under the text and the rest over it, including the
        // underline at z 100000. The bound is checked again on each step because a child's visit
        // may shrink the list.
        sortAllChildren();
        const ssize_t count = _children.size();
        ssize_t i = 0;
        for (; i < count && i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf(visibleByCamera, renderer, flags);
        for (; i < count && i < _children.size(); ++i)
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    else
    {
        drawSelf(visibleByCamera, renderer, flags);
    }
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags)
{
    if (_textSprite)
    {
        // The shadow sprite is visited before the text sprite so that it lies beneath.
        if (_shadowNode)
            _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    }
    else if (visibleByCamera && !_utf8Text.empty())
    {
        // Recorded instead of drawn while a list pass regroups draws.
        drawOrDefer(renderer, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || _batchNodes.empty() || _lengthOfString < 1)
        return;

    const Camera* camera = Camera::getVisitingCamera();
    // Without a visiting camera the label counts as visible. The bounds are tested again only when
    // the transform is dirty, the camera changed, or it is not the default cull camera; otherwise
    // the last result is kept.
    if (!camera)
        _insideBounds = true;
    else if ((flags & VISIT_TRANSFORM_DIRTY) || camera->isViewProjectionUpdated() ||
             !renderer->isDefaultCullCamera(camera))
        _insideBounds = renderer->checkVisibility(camera, transform.m, _contentSize.width, _contentSize.height);
    if (!_insideBounds)
        return;

    // Bitmap labels without a shadow submit one quad command per non-empty page. Letter sprites
    // are brought up to date first so their quads are current.
    if (!_shadowEnabled && (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP))
    {
        GLProgramState* state = getGLProgramState();
        if (!state)
            return;
        for (auto& entry : _letters)
            entry.second->updateTransform();
        // One quad command per page.
        while (_quadCommands.size() < _batchNodes.size())
            _quadCommands.push_back(std::make_unique<QuadCommand>());
        for (size_t page = 0; page < _batchNodes.size(); ++page)
        {
            TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
            if (atlas->getTotalQuads() == 0)
                continue;
            _quadCommands[page]->init(_globalZOrder, atlas->getTexture(), state, _blendFunc, atlas->getQuads(),
                                      atlas->getTotalQuads(), transform, flags);
            renderer->addCommand(_quadCommands[page].get());
        }
        return;
    }

    // TTF labels and every shadowed label go through the single custom command; the transform and
    // its dirty bit are kept for the later draw.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawTransformUpdated = (flags & VISIT_TRANSFORM_DIRTY) != 0;
    renderer->addCommand(&_customCommand);
}

void Label::drawTextQuads()
{
    for (SpriteBatchNode* batchNode : _batchNodes)
        batchNode->getTextureAtlas()->drawQuads();
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // The shadow goes first so the text covers it. A bold label draws its shadow in the text
    // colour, which thickens the strokes instead of leaving a white fringe.
    if (_shadowEnabled)
        onDrawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);

    program->setUniformsForBuiltins(transform);
    for (auto& entry : _letters)
        entry.second->updateTransform();

    if (_currentLabelType == LabelType::TTF)
    {
        switch (_currLabelEffect)
        {
        case LabelEffect::OUTLINE:
            // TTF outline takes two passes: effect type 1 with the outline colour draws the
            // outline, then type 0 with the text colour is set for the final draw below.
            program->setUniformLocationWith1i(_uniformEffectType, 1);
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                              _effectColorF.a);
            drawTextQuads();
            program->setUniformLocationWith1i(_uniformEffectType, 0);
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        case LabelEffect::GLOW:
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                              _effectColorF.a);
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        case LabelEffect::NORMAL:
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        default:
            break;
        }
    }
    // Bitmap labels carry their colour in their vertices, so they need no colour uniform.
    drawTextQuads();
}

void Label::onDrawShadow(GLProgram* program, const Color4F& shadowColor)
{
    if (_currentLabelType == LabelType::TTF)
    {
        if (_currLabelEffect == LabelEffect::OUTLINE)
        {
            // With an outline, effect type 2 draws the shadow in the effect colour. Otherwise the
            // text colour (and the glow colour, for glow) is set to the shadow colour for this
            // pass.
            program->setUniformLocationWith1i(_uniformEffectType, 2);
            program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                              shadowColor.a);
        }
        else
        {
            program->setUniformLocationWith4f(_uniformTextColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                              shadowColor.a);
            if (_currLabelEffect == LabelEffect::GLOW)
                program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                                  shadowColor.a);
        }
        program->setUniformsForBuiltins(_shadowTransform);
        for (auto& entry : _letters)
            entry.second->updateTransform();
        drawTextQuads();
        return;
    }

    // Bitmap letters carry their colour in the vertices: tinted for the shadow
    // pass and put back after it, without touching the node's own colour (that
    // would mark the frame and the underline dirty on every draw).
    const uint8_t opacity = static_cast<uint8_t>(shadowColor.a * (_displayedOpacity / 255.0f) * 255.0f);
    writeQuadColors(premultiplied(Color4B(Color3B(shadowColor), opacity), _isOpacityModifyRGB));
    program->setUniformsForBuiltins(_shadowTransform);
    for (auto& entry : _letters)
        entry.second->updateTransform();
    drawTextQuads();
    // The label's colour is put back, then each letter sprite's own quad colour, which the bulk
    // write overwrote.
    writeQuadColors(premultiplied(Color4B(_displayedColor, _displayedOpacity), _isOpacityModifyRGB));
    for (auto& entry : _letters)
        entry.second->writeColor();
}

// --- colours -------------------------------------------------------------------------------------------------

void Label::writeQuadColors(const Color4B& color)
{
    // Every quad on every page gets the same colour, and each atlas is marked dirty.
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t index = 0; index < count; ++index)
            setQuadColor(quads[index], color);
        atlas->setDirty(true);
    }
}

void Label::updateColor()
{
    // Before the first layout there are no quads to colour.
    if (_batchNodes.empty())
        return;
    writeQuadColors(premultiplied(Color4B(_displayedColor, _displayedOpacity), _isOpacityModifyRGB));
    _director->setDirtyDraw();
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    if (_textSprite)
    {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode)
            _shadowNode->updateDisplayedColor(_displayedColor);
    }
    // The underline is redrawn on the next visit.
    if (_underlineNode)
        _contentDirty = true;
    for (auto& entry : _letters)
        entry.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite)
    {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& entry : _letters)
        entry.second->updateDisplayedOpacity(_displayedOpacity);
}

// --- system font -----------------------------------------------------------------------------------------------

void Label::createSpriteForSystemFont(const FontDefinition& fontDef)
{
    // A system-font label has no lines, so `drawUnderline` takes its sprite branch.
    _currentLabelType = LabelType::STRING_TEXTURE;
    _numberOfLines = 0;
    auto* texture = new (std::nothrow) Texture2D();
    // An empty text (or one the platform cannot draw) shows nothing.
    if (!texture || !texture->initWithString(_utf8Text.c_str(), fontDef))
    {
        if (texture)
            texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // The reference from `new` is dropped once the sprite has been made from the texture.
    texture->release();
    if (!_textSprite)
    {
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(_textSprite->getContentSize());
    // The blend function is copied only when the caller set one.
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    // The label holds the sprite without making it a child; `drawSelf` visits it.
    _textSprite->retain();
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef)
{
    if (!_textSprite)
        return;
    // A shadow with no stroke whose colour and alpha match the fill would look identical, so the
    // text texture is reused. Otherwise the text is rasterised again with the fill and stroke
    // recoloured.
    if (!fontDef._stroke._strokeEnabled && fontDef._fontFillColor == _shadowColor3B &&
        fontDef._fontAlpha == _shadowOpacity)
    {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    }
    else
    {
        FontDefinition shadowDef = fontDef;
        shadowDef._fontFillColor = _shadowColor3B;
        shadowDef._fontAlpha = _shadowOpacity;
        shadowDef._stroke._strokeColor = _shadowColor3B;
        shadowDef._stroke._strokeAlpha = _shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithString(_utf8Text.c_str(), shadowDef))
            _shadowNode = Sprite::createWithTexture(texture);
        if (texture)
            texture->release();
    }
    if (!_shadowNode)
        return;
    if (_blendFuncDirty)
        _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    _shadowNode->retain();
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

void Label::drawUnderline()
{
    _underlineNode->clear();
    const Color4F color(_textColor);
    if (_numberOfLines > 0)
    {
        const float charHeight = _textDesiredHeight / static_cast<float>(_numberOfLines);
        _underlineNode->setLineWidth(charHeight * _scaleDownFactor / 24.0f);
        for (int line = 0; line < _numberOfLines; ++line)
        {
            const size_t i = static_cast<size_t>(line);
            const float offsetX = i < _linesOffsetX.size() ? _linesOffsetX[i] : 0.0f;
            const float width = i < _linesWidth.size() ? _linesWidth[i] : 0.0f;
            float y = static_cast<float>(_numberOfLines - line - 1) * charHeight;
            if (_strikethroughEnabled)
                y += charHeight / 2.0f;
            _underlineNode->drawLine(Vec2(offsetX, y), Vec2(width + offsetX, y), color);
        }
    }
    else if (_textSprite)
    {
        // A system-font label draws one line across the whole sprite, at its base or, for
        // strike-through, at half its height.
        const Size spriteSize = _textSprite->getContentSize();
        _underlineNode->setLineWidth(spriteSize.height * _scaleDownFactor / 24.0f);
        const float y = _strikethroughEnabled ? spriteSize.height / 2.0f : 0.0f;
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(spriteSize.width, y), color);
    }
}

} // namespace tessera
