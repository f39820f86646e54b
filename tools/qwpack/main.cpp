// qwpack: writes a file in the "qw" packed container.
//   qwpack -m z|e|! [-k HEXKEY32|app] [-s HEXSALT32] INPUT OUTPUT
// "-k app" uses the resource key the engine derives at start-up, so the file opens in the game.
// The salt defaults to 16 random bytes.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/ResourceKey.h"
#include "qwpack/QwPack.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qwpack -m z|e|! [-k HEXKEY32|app] [-s HEXSALT32] INPUT OUTPUT\n");
    return 2;
}

// Fills the salt from /dev/urandom. Returns false when the device cannot be opened or gives fewer
// than 16 bytes.
bool randomSalt(qwpack::Key salt)
{
    std::ifstream in("/dev/urandom", std::ios::binary);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(salt), 16));
}

} // namespace

int main(int argc, char** argv)
{
    char mode = 0;
    std::string keyHex;
    std::string saltHex;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option takes the next argument as its value only when one follows, so a trailing
        // "-m", "-k" or "-s" is taken as a path.
        if ((arg == "-m" || arg == "-k" || arg == "-s") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            // A mode longer than one character becomes 0, which the check below rejects.
            if (arg == "-m")
                mode = value.size() == 1 ? value[0] : 0;
            else if (arg == "-k")
                keyHex = value;
            else
                saltHex = value;
        }
        else if (pathCount < 2)
            paths[pathCount++] = arg;
        else
            return usage();
    }
    // Exactly one input and one output path are needed; a third path is already refused inside the
    // loop.
    if (pathCount != 2 || (mode != 'z' && mode != 'e' && mode != '!'))
        return usage();

    std::ifstream in(paths[0], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "qwpack: cannot read %s\n", paths[0].c_str());
        return 1;
    }
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string packed;
    // Mode 'z' uses no key, so any -k and -s are ignored.
    if (mode == 'z')
    {
        packed = qwpack::packCompressed(plain);
    }
    else
    {
        qwpack::Key key;
        qwpack::Key salt;
        // "app" is replaced by the engine's derived key text, which must then pass the same
        // 32-digit check as a typed key.
        if (keyHex == "app")
            keyHex = tessera::makeResourceKey();
        if (!qwpack::parseHexKey(keyHex, key))
        {
            std::fprintf(stderr, "qwpack: -k needs 32 hexadecimal characters\n");
            return 2;
        }
        // An empty -s draws random bytes, while a given salt must be 32 hexadecimal digits. Either
        // failure exits with code 2.
        if (saltHex.empty() ? !randomSalt(salt) : !qwpack::parseHexKey(saltHex, salt))
        {
            std::fprintf(stderr, "qwpack: bad salt\n");
            return 2;
        }
        // Any keyed mode other than 'e' can only be '!' here, because the mode was checked above.
        packed =
            mode == 'e' ? qwpack::packEncrypted(plain, key, salt) : qwpack::packCompressedEncrypted(plain, key, salt);
    }

    std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
    out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    // The stream state reports both a failed open and a failed write. The file is truncated on
    // open, so a failed write can leave it partial.
    if (!out)
    {
        std::fprintf(stderr, "qwpack: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
