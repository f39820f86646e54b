#pragma once

#include <string>

namespace tessera {

// Nodes that show a text.
class LabelProtocol
{
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace tessera
