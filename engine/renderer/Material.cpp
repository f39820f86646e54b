#include "renderer/Material.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/Log.h"
#include "core/Properties.h"
#include "platform/FileUtils.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"

namespace tessera {

Material* Material::createWithFilename(const std::string& path)
{
    const std::string validFilename = FileUtils::getInstance()->fullPathForFilename(path);
    if (validFilename.empty())
        return nullptr;
    auto* material = new (std::nothrow) Material();
    if (material && material->initWithFile(validFilename))
    {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material* Material::createWithProperties(Properties* materialProperties)
{
    auto* material = new (std::nothrow) Material();
    if (material && material->initWithProperties(materialProperties))
    {
        material->autorelease();
        return material;
    }
    delete material;
    return nullptr;
}

Material::~Material()
{
    for (Technique* technique : _techniques)
        technique->release();
}

bool Material::initWithFile(const std::string& validFilename)
{
    if (!RenderState::init(nullptr))
        return false;
    std::unique_ptr<Properties> properties(Properties::createNonRefCounted(validFilename));
    if (!properties)
    {
        log("tessera: Material: %s could not be read", validFilename.c_str());
        return false;
    }
    // The material is the root when the file is one named namespace, else the
    // first namespace of the file.
    Properties* materialProperties =
        std::strlen(properties->getNamespace()) > 0 ? properties.get() : properties->getNextNamespace();
    if (!materialProperties)
    {
        log("tessera: Material: %s holds no material", validFilename.c_str());
        return false;
    }
    if (!parseProperties(materialProperties))
    {
        log("tessera: Material: %s could not be read", validFilename.c_str());
        return false;
    }
    return true;
}

bool Material::initWithProperties(Properties* materialProperties)
{
    if (!RenderState::init(nullptr) || !materialProperties)
        return false;
    return parseProperties(materialProperties);
}

bool Material::parseProperties(Properties* materialProperties)
{
    setName(materialProperties->getId());
    while (Properties* space = materialProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "technique") == 0)
        {
            if (!parseTechnique(space))
                return false;
        }
        else if (std::strcmp(name, "renderState") == 0)
        {
            parseRenderState(this, space);
        }
    }
    return true;
}

bool Material::parseTechnique(Properties* techniqueProperties)
{
    Technique* technique = Technique::create(this);
    if (!technique)
        return false;
    _techniques.push_back(technique);
    technique->retain();
    if (!_currentTechnique)
        _currentTechnique = technique;
    technique->setName(techniqueProperties->getId());

    while (Properties* space = techniqueProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "pass") == 0)
        {
            if (!parsePass(technique, space))
            {
                log("tessera: Material: technique '%s' could not be read", technique->getName().c_str());
                return false;
            }
        }
        else if (std::strcmp(name, "renderState") == 0)
        {
            parseRenderState(technique, space);
        }
    }
    return true;
}

bool Material::parsePass(Technique* technique, Properties* passProperties)
{
    Pass* pass = Pass::create(technique);
    if (!pass)
        return false;
    technique->addPass(pass);

    while (Properties* space = passProperties->getNextNamespace())
    {
        const char* name = space->getNamespace();
        if (std::strcmp(name, "renderState") == 0)
            parseRenderState(pass, space);
        else if (std::strcmp(name, "shader") != 0)
            break;
    }
    return true;
}

bool Material::parseRenderState(RenderState* renderState, Properties* properties)
{
    StateBlock* block = renderState->getStateBlock();
    if (!block)
        return false;
    while (const char* property = properties->getNextProperty())
    {
        const char* value = properties->getString();
        block->setState(property, value ? value : "");
    }
    return true;
}

Technique* Material::getTechniqueByName(const std::string& name) const
{
    for (Technique* technique : _techniques)
    {
        if (technique->getName() == name)
            return technique;
    }
    return nullptr;
}

Technique* Material::getTechniqueByIndex(ssize_t index) const
{
    if (index < 0 || index >= getTechniqueCount())
        return nullptr;
    return _techniques[static_cast<size_t>(index)];
}

void Material::addTechnique(Technique* technique)
{
    if (!technique)
        return;
    technique->retain();
    _techniques.push_back(technique);
}

void Material::setTechnique(const std::string& techniqueName)
{
    if (Technique* technique = getTechniqueByName(techniqueName))
        _currentTechnique = technique;
}

Material* Material::clone() const
{
    auto* material = new (std::nothrow) Material();
    if (!material || !material->RenderState::init(nullptr))
    {
        delete material;
        return nullptr;
    }
    RenderState::cloneInto(material);
    for (const Technique* technique : _techniques)
    {
        Technique* copy = technique->clone();
        if (!copy)
            continue;
        copy->setMaterial(material);
        material->addTechnique(copy);
    }
    if (_currentTechnique)
        material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
    material->autorelease();
    return material;
}

} // namespace tessera
