#pragma once

#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "renderer/RenderCommand.h"

namespace tessera {

class Renderer;

// Hands out render-queue ids to group commands; released ids are reused last
// released first, and a queue once created lives as long as the renderer.
class GroupCommandManager : public Ref
{
public:
    // New ids become new queues of this renderer.
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    int getGroupID();
    void releaseGroupID(int groupID);

protected:
    Renderer* _renderer;
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _unusedIDs;
};

// Opens a render queue of the director's renderer: the issuing node adds the command, pushes
// its id on the renderer's group stack, adds its subtree's commands and pops.
class GroupCommand : public RenderCommand
{
public:
    GroupCommand();
    ~GroupCommand() override;

    // Sets the order only.
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
};

} // namespace tessera
