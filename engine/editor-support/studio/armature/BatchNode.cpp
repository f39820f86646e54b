/*
 * Draws its children so that each run of consecutive Armature children, in sorted child order, is
 * submitted inside its own render group, while other children draw between the groups. visit sets
 * up the modelview matrix and calls draw, and draw opens and closes groups through
 * generateGroupCommand. generateGroupCommand keeps one GroupCommand per run in a pool that is
 * reused from frame to frame. Adding an armature child sets its batch node, and removing one
 * clears it.
 */
#include "editor-support/studio/armature/BatchNode.h"

#include <new>

#include "core/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"

using namespace tessera;

namespace studio {

BatchNode* BatchNode::create() { return createWith(new (std::nothrow) BatchNode()); }

BatchNode::~BatchNode()
{
    // The pooled group commands are owned here; generateGroupCommand creates them with new.
    for (GroupCommand* command : _groupCommands)
        delete command;
}

bool BatchNode::init()
{
    const bool ok = Node::init();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

void BatchNode::adopt(Node* child)
{
    if (auto* armature = dynamic_cast<Armature*>(child))
        armature->setBatchNode(this);
}

void BatchNode::addChild(Node* child, int zOrder, int tag)
{
    Node::addChild(child, zOrder, tag);
    adopt(child);
}

void BatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    Node::addChild(child, zOrder, name);
    adopt(child);
}

void BatchNode::removeChild(Node* child, bool cleanup)
{
    if (auto* armature = dynamic_cast<Armature*>(child))
        armature->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
}

void BatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return;
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void BatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_children.empty())
        return;
    // Example: children armature, armature, sprite, armature give run 0 for the first two and a
    // popGroup before the sprite. The last armature gets run 1, which is closed after the loop.
    bool pushed = false;
    size_t run = 0;
    for (Node* child : _children)
    {
        const bool isArmature = dynamic_cast<Armature*>(child) != nullptr;
        if (isArmature && !pushed)
        {
            generateGroupCommand(run++);
            pushed = true;
        }
        else if (!isArmature && pushed)
        {
            renderer->popGroup();
            pushed = false;
        }
        child->visit(renderer, transform, flags);
    }
    if (pushed)
        renderer->popGroup();
}

void BatchNode::generateGroupCommand(size_t run)
{
    // The pool only grows, so a frame with fewer runs leaves the extra commands unused.
    while (_groupCommands.size() <= run)
        _groupCommands.push_back(new GroupCommand());
    GroupCommand* command = _groupCommands[run];
    Renderer* renderer = Director::getInstance()->getRenderer();
    command->init(_globalZOrder);
    // The command is added to the current queue before pushGroup, so the children visited next
    // land in the group's own queue.
    renderer->addCommand(command);
    renderer->pushGroup(command->getRenderQueueID());
}

} // namespace studio
