#include "ImageTestSupport.h"

#include <dirent.h>

using namespace image_test;
using tessera::Image;
using tessera::ImageFormatSupport;

namespace {

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    DIR* dir = opendir((std::string(TESSERA_FIXTURES_DIR) + "/image").c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Reads every byte a loaded image says it holds: under the sanitizers a length or level that points
// past its buffer fails here.
unsigned touchEverything(Image& image)
{
    unsigned sum = 0;
    for (ssize_t i = 0; image.getData() && i < image.getDataLen(); ++i)
        sum += image.getData()[i];
    for (int level = 0; level < image.getNumberOfMipmaps(); ++level)
    {
        const tessera::MipmapInfo& info = image.getMipmaps()[level];
        for (int i = 0; info.address && i < info.len; ++i)
            sum += info.address[i];
    }
    return sum;
}

} // namespace

TEST(ImageRobustness, EveryPrefixOfEveryFixtureLoadsOrFailsCleanly)
{
    const std::vector<std::string> names = fixtureNames();
    ASSERT_GT(names.size(), 20u);
    ImageFormatSupport hardware;
    hardware.pvrtc = true;
    hardware.atitc = true;
    hardware.bgra8888 = true;
    for (const ImageFormatSupport& support : {ImageFormatSupport(), hardware})
    {
        FormatSupportScope scope(support);
        for (const std::string& name : names)
        {
            const std::string bytes = readFixture(name);
            // The whole file must load; a prefix may load (TGA and JPEG tolerate some) or fail, never crash.
            for (size_t length = bytes.size(); length > 0; --length)
            {
                Image image;
                bool ok = false;
                load(image, bytes.substr(0, length), &ok);
                if (length == bytes.size())
                {
                    EXPECT_TRUE(ok) << name;
                }
                if (ok)
                    touchEverything(image);
            }
        }
    }
}
