// bench_armature_load: one generated armature of 60 bones and 20 movements, loaded through the
// armature readers from its three forms, each against the bare parse of the same text by the
// library the reader uses: the JSON form against RapidJSON's parse alone (target <= 2), the XML
// form against tinyxml2's parse alone; the compact binary form is printed beside them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"

using namespace studio;

namespace {

// The generated armature's size: each of the 20 movements holds 6 keyframes for every one of the
// 60 bones, so each form carries 20 × 60 × 6 = 7,200 keyframes.
constexpr int kBones = 60;
constexpr int kMovements = 20;
constexpr int kFrames = 6;

// Formats with four decimals, so num(1.5) gives "1.5000"; the values passed here are small, so
// they fit in the 32-byte buffer.
std::string num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// Builds the JSON by concatenation. Bone b's parent is bone (b - 1) / 3, so bone0 is the root,
// bones 1–3 hang from bone0, 4–6 from bone1, and bone59 from bone19. Display names cycle through
// part0.png to part7.png by b % 8.
std::string makeJson()
{
    std::string s = "{\"content_scale\":1.0,\"armature_data\":[{\"strVersion\":\"1.5\",\"version\":1.5,"
                    "\"name\":\"big\",\"bone_data\":[";
    for (int b = 0; b < kBones; ++b)
    {
        // A comma goes before every element but the first, which keeps each array valid JSON.
        s += b ? "," : "";
        s += "{\"name\":\"bone" + std::to_string(b) + "\"" +
             (b ? ",\"parent\":\"bone" + std::to_string((b - 1) / 3) + "\"" : std::string()) +
             ",\"x\":" + num(b * 1.5) + ",\"y\":" + num(b * 0.5) + ",\"z\":" + std::to_string(b) +
             ",\"display_data\":[{\"name\":\"part" + std::to_string(b % 8) +
             ".png\",\"displayType\":0,\"skin_data\":[{\"x\":1.0,\"y\":2.0,\"cX\":1.0,\"cY\":1.0,\"kX\":0.0,"
             "\"kY\":0.0}]}]}";
    }
    s += "]}],\"animation_data\":[{\"name\":\"big\",\"mov_data\":[";
    for (int m = 0; m < kMovements; ++m)
    {
        s += m ? "," : "";
        // "dr" is kFrames * 5 = 30, which matches the frame indices fi = 0, 5, …, 25 written
        // below.
        s += "{\"name\":\"mov" + std::to_string(m) + "\",\"dr\":" + std::to_string(kFrames * 5) +
             ",\"lp\":true,\"to\":4,\"drTW\":30,\"twE\":0,\"mov_bone_data\":[";
        for (int b = 0; b < kBones; ++b)
        {
            s += b ? "," : "";
            s += "{\"name\":\"bone" + std::to_string(b) + "\",\"dl\":0.0,\"frame_data\":[";
            for (int f = 0; f < kFrames; ++f)
            {
                s += f ? "," : "";
                // Each keyframe sits 5 frames after the last one, and x is offset by the bone
                // index, so no two bones' tracks are the same.
                s += "{\"fi\":" + std::to_string(f * 5) + ",\"x\":" + num(f * 0.7 + b) + ",\"y\":" + num(f * 0.3) +
                     ",\"kX\":" + num(f * 0.1) + ",\"kY\":" + num(f * 0.1) +
                     ",\"cX\":1.0,\"cY\":1.0,\"dI\":0,\"twE\":0,\"tweenFrame\":true}";
            }
            s += "]}";
        }
        s += "]}";
    }
    s += "]}],\"texture_data\":[]}";
    return s;
}

// Builds the XML with the same tree shape and sizes. Each f element has dr="5", so six frames add
// up to the movement's dr="30". Bones carry only a name, a parent, z and one display.
std::string makeXml()
{
    std::string s = "<?xml version=\"1.0\"?><skeleton name=\"big\" version=\"1.0\"><armatures><armature name=\"big\">";
    for (int b = 0; b < kBones; ++b)
        s += "<b name=\"bone" + std::to_string(b) + "\"" +
             (b ? " parent=\"bone" + std::to_string((b - 1) / 3) + "\"" : std::string()) + " z=\"" + std::to_string(b) +
             "\"><d name=\"part" + std::to_string(b % 8) + ".png\"/></b>";
    s += "</armature></armatures><animations><animation name=\"big\">";
    for (int m = 0; m < kMovements; ++m)
    {
        s += "<mov name=\"mov" + std::to_string(m) + "\" dr=\"30\" to=\"4\" drTW=\"30\" lp=\"1\" twE=\"0\">";
        for (int b = 0; b < kBones; ++b)
        {
            s += "<b name=\"bone" + std::to_string(b) + "\">";
            for (int f = 0; f < kFrames; ++f)
                s += "<f x=\"" + num(f * 0.7 + b) + "\" y=\"" + num(-f * 0.3) + "\" kX=\"" + num(f * 5.7) + "\" kY=\"" +
                     num(-f * 5.7) + "\" cX=\"1\" cY=\"1\" dI=\"0\" dr=\"5\" twE=\"0\"/>";
            s += "</b>";
        }
        s += "</mov>";
    }
    s += "</animation></animations></skeleton>";
    return s;
}

// Opened in binary mode and read through istreambuf_iterator, which skips no whitespace, so the
// compact bytes arrive unchanged.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each timed call adds a count to this volatile, so its result is always used.
volatile size_t g_sink = 0;

// Runs the given reader on a fresh _DataInfo named "big" and adds the manager's armature count to
// the sink. It then removes the file info under that same name before the next call.
template <typename Parse> void load(Parse&& parse)
{
    DataReaderHelper::_DataInfo info;
    info.filename = "big";
    parse(&info);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    g_sink = g_sink + static_cast<size_t>(manager->getArmatureDatas().size());
    manager->removeArmatureFileInfo("big");
}

// Returns seconds per call. First it picks a batch size for each function by doubling until one
// batch takes over 20 ms. For example, a 3 ms call tries batches of 1, 2, 4 and 8 (24 ms), so it
// keeps 8. It then runs 15 rounds that interleave the functions and keeps each one's fastest
// per-call time.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns)
{
    using clock = std::chrono::steady_clock;
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        // One untimed warm-up call before calibration.
        fns[f]();
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.02)
                break;
            perBatch[f] *= 2;
        }
    }
    std::vector<double> best(fns.size(), 1e30);
    // Interleaving the rounds spreads drift in machine load over every function alike.
    for (int round = 0; round < 15; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            // The minimum over rounds, divided by the batch size, gives the time of one call.
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f]);
        }
    return best;
}

} // namespace

int main()
{
    const std::string json = makeJson();
    const std::string xml = makeXml();
    // mkdtemp fills in the XXXXXX in place and returns null on failure.
    char folder[] = "/tmp/bench-armature-load-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string base = std::string(folder) + "/big";
    std::ofstream(base + ".json", std::ios::binary) << json;
    // An external Python script turns the JSON into the compact binary form. TESSERA_SOURCE_DIR
    // must expand to a string literal for this concatenation. A nonzero exit status ends the
    // bench.
    const std::string command = std::string("python3 ") + TESSERA_SOURCE_DIR +
                                "/tools/studio-fixtures/make_cocobin.py " + base + ".json " + base + ".csb";
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "bench_armature_load: make_cocobin.py failed\n");
        return 1;
    }
    // The compact file is read into memory before the folder is deleted, so all three readers
    // parse from memory.
    const std::string compact = readFile(base + ".csb");
    std::system((std::string("rm -rf ") + folder).c_str());

    // The order of these lambdas fixes the indices t[0] to t[4] used by the printouts below.
    const std::vector<double> t = timePerCall({
        [&] { load([&](DataReaderHelper::_DataInfo* info) { DataReaderHelper::addDataFromJsonCache(json, info); }); },
        [&] {
            rapidjson::Document doc;
            doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
            g_sink = g_sink + doc.MemberCount();
        },
        [&] { load([&](DataReaderHelper::_DataInfo* info) { DataReaderHelper::addDataFromCache(xml, info); }); },
        [&] {
            // The arguments are processEntities = true and PRESERVE_WHITESPACE.
            tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
            doc.Parse(xml.c_str(), xml.size());
            g_sink = g_sink + (doc.RootElement() != nullptr);
        },
        [&] {
            load([&](DataReaderHelper::_DataInfo* info) {
                DataReaderHelper::addDataFromBinaryCache(compact.data(), compact.size(), info);
            });
        },
    });
    std::printf("armature of %d bones, %d movements, %d keyframes a bone: JSON %zu bytes, XML %zu, compact %zu\n",
                kBones, kMovements, kFrames, json.size(), xml.size(), compact.size());
    std::printf("%-28s %9.2f ms\n", "JSON load", t[0] * 1e3);
    std::printf("%-28s %9.2f ms\n", "RapidJSON parse alone", t[1] * 1e3);
    std::printf("%-28s %9.2f ms\n", "XML load", t[2] * 1e3);
    std::printf("%-28s %9.2f ms\n", "tinyxml2 parse alone", t[3] * 1e3);
    std::printf("%-28s %9.2f ms\n", "compact binary load", t[4] * 1e3);
    std::printf("ratio JSON load / RapidJSON parse: %.2f (target <= 2)\n", t[0] / t[1]);
    std::printf("ratio XML load / tinyxml2 parse:   %.2f\n", t[2] / t[3]);
    std::printf("ratio compact load / JSON load:    %.2f\n", t[4] / t[0]);
    // The manager singleton is destroyed only after every timed load has finished.
    ArmatureDataManager::destroyInstance();
    return 0;
}
