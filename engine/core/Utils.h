#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "renderer/Texture2DPixelFormat.h"

namespace tessera {

class CustomCommand;
class Data;
class EventListenerCustom;
class Image;
class Node;
class Sprite;
enum class LanguageType;

namespace utils {

// Reused by every screen capture; sorts after every other command.
extern CustomCommand s_captureScreenCommand;
// The pending after-draw listener of a capture, null when none is pending
// (and after the Director resets, which removes it).
extern EventListenerCustom* s_captureScreenListener;

// Reads the frame back after the next drawn frame and saves it (alpha dropped)
// to `filename`, relative to the writable folder unless absolute. The callback
// gets the result and the path on the main thread once the file is written.
// One capture per frame; a capture while the previous one is still saving
// fails at once.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);
// The draw-time half of captureScreen.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);

// Draws the node (its content size, placed by its anchor point) into a render
// texture at once and reads it back, scaled by `scale`: a new image, rows top
// first, owned by the caller; null when the render texture cannot be made.
Image* captureNode(Node* startNode, float scale = 1.0f);
// The node drawn at once into a render texture of its content size times
// `scale`, moved by (x, y) first, shown by an autoreleased sprite (anchor
// (0, 0)); null when the render texture cannot be made.
Sprite* captureNodeSprite(Node* startNode, Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888,
                          float scale = 1.0f, float x = 0.0f, float y = 0.0f);

// Every node the name pattern names under `node` (see Node::enumerateChildren); not retained.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// The box in world coordinates around the node's content and the cascade
// boxes of its visible children; empty when none of them has a size.
Rect getCascadeBoundingBox(Node* node);

// A sprite of an image given as base64 text; its texture filters nearest and
// is not cached. Null when the text is no decodable image.
Sprite* createSpriteFromBase64(const char* base64String);
// As above, with the texture cached under `key`: the text is decoded once.
Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key);

// Interface language of an ISO 639-1 code: only the first two characters count,
// lower case only; anything unknown (English included) is ENGLISH.
LanguageType getLanguageTypeByISO2(const char* code);

// atof that counts at most 7 digits after the decimal point (values read from
// text files must come out the same on every platform).
double atof(const char* str);

// Seconds since the epoch, with microseconds.
double gettime();
// Milliseconds since the epoch.
int64_t getTimeInMilliseconds();

// The first node of that name (or tag) under `node`, depth first: each node's
// own children before their subtrees. Null for a null node, an empty name or
// the tag -1.
Node* findChild(Node* node, const std::string& name);
Node* findChild(Node* node, int tag);

// MD5 of the bytes as 32 lower-case hexadecimal digits; empty for a null Data.
std::string getDataMD5Hash(const Data& data);
// MD5 of the file's contents (packed files unpacked), the same way; empty when
// it cannot be read or is empty.
std::string getFileMD5Hash(const std::string& filename);

} // namespace utils

int ccNextPOT(int value);

} // namespace tessera
