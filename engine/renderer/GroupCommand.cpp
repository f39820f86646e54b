/*
 * Gives each GroupCommand a render-queue id from the renderer's GroupCommandManager for as long as
 * the command lives. The constructor takes an id and the destructor hands it back, so the
 * director's renderer must still exist when a group command is destroyed.
 */
#include "renderer/GroupCommand.h"

#include "core/Director.h"
#include "renderer/Renderer.h"

namespace tessera {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    int groupID;
    if (!_unusedIDs.empty())
    {
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    }
    else
    {
        // With no free id, the renderer makes a new queue, and its id joins the pool.
        groupID = _renderer->createRenderQueue();
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

GroupCommand::GroupCommand()
{
    _type = Type::GROUP;
    _renderQueueID = Director::getInstance()->getRenderer()->getGroupCommandManager()->getGroupID();
}

GroupCommand::~GroupCommand()
{
    Director::getInstance()->getRenderer()->getGroupCommandManager()->releaseGroupID(_renderQueueID);
}

void GroupCommand::init(float globalOrder) { _globalOrder = globalOrder; }

} // namespace tessera
