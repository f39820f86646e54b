#pragma once

#include <string>

namespace tessera {

// Stand-in for the device's URL object, as far as the media player reads it:
// the text and whether it names a local file.
class NSURL
{
public:
    static NSURL URLWithString(const std::string& text) { return NSURL(text, false); }
    static NSURL fileURLWithPath(const std::string& path) { return NSURL(path, true); }

    const std::string& absoluteString() const { return _text; }
    bool isFileURL() const { return _file; }
    // The scheme in lower case ("http"); "file" for a file URL; empty when the text has none.
    std::string scheme() const
    {
        if (_file)
            return "file";
        const size_t colon = _text.find(':');
        if (colon == std::string::npos || colon == 0)
            return std::string();
        std::string scheme = _text.substr(0, colon);
        for (char& c : scheme)
        {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            else if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
                return std::string();
        }
        return scheme;
    }

private:
    NSURL(std::string text, bool file) : _text(std::move(text)), _file(file) {}

    std::string _text;
    bool _file = false;
};

} // namespace tessera
