/*
 * Holds the device's image format answers as bits in one atomic word, so image loads on any thread
 * see one consistent set. Each setter call replaces every flag at once.
 */
#include "platform/ImageFormatSupport.h"

#include <atomic>

namespace tessera {

namespace {
enum : unsigned
{
    kPVRTC = 1u << 0,
    kATITC = 1u << 1,
    kBGRA8888 = 1u << 2,
    kNPOT = 1u << 3,
};
// Starts with only NPOT set, matching the struct's defaults until configuration stores its
// answers.
std::atomic<unsigned> s_support{kNPOT};
} // namespace

ImageFormatSupport getImageFormatSupport()
{
    const unsigned bits = s_support.load(std::memory_order_acquire);
    ImageFormatSupport support;
    support.pvrtc = (bits & kPVRTC) != 0;
    support.atitc = (bits & kATITC) != 0;
    support.bgra8888 = (bits & kBGRA8888) != 0;
    support.npot = (bits & kNPOT) != 0;
    return support;
}

void setImageFormatSupport(const ImageFormatSupport& support)
{
    unsigned bits = 0;
    bits |= support.pvrtc ? kPVRTC : 0u;
    bits |= support.atitc ? kATITC : 0u;
    bits |= support.bgra8888 ? kBGRA8888 : 0u;
    bits |= support.npot ? kNPOT : 0u;
    // This release store pairs with the acquire load in getImageFormatSupport.
    s_support.store(bits, std::memory_order_release);
}

} // namespace tessera
