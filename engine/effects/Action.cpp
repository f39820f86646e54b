/*
 * Base behaviour shared by every action: it records the script engine's type when built, releases
 * any node held through holdTarget when destroyed, and sets both targets at start. Its step and
 * update only log, so subclasses must override them.
 */
#include "effects/Action.h"

#include <cstdio>

#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "effects/ActionRetain.h"
#include "scene/Node.h"

namespace tessera {

Action::Action()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Action::~Action() { action_detail::releaseRetained(_heldTarget); }

void Action::holdTarget(Node* node) { action_detail::replaceRetained(_heldTarget, static_cast<Ref*>(node)); }

std::string Action::description() const
{
    char text[48];
    // The 48-byte buffer fits the 16-character prefix plus any int tag (at most 11 characters) and
    // the terminator.
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::step(float /*dt*/) { log("[Action step]. override me"); }

void Action::update(float /*time*/) { log("[Action update]. override me"); }

} // namespace tessera
