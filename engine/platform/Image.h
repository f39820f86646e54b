#pragma once

#include <string>
#include <sys/types.h>

#include "core/Ref.h"
#include "renderer/Texture2DPixelFormat.h"

namespace tessera {

struct sImageTGA;
struct PVRLevelWalk;

// Decoded pixels handed from file decoding to textures: data and length, size, a texture pixel format,
// up to MIPMAP_MAX levels, the premultiplied-alpha flag and the file type. Buffers come from ccMalloc.
//
// Sources: Image.cpp (loading, detection, raw data, alpha, TGA step), ImagePNG.cpp, ImageJPEG.cpp,
// ImagePVR.cpp (PVR v2/v3), ImageCompressed.cpp (PKM, DDS, KTX), ImageSave.cpp.
class Image : public Ref
{
public:
    using PixelFormat = Texture2DPixelFormat;

    enum class Format
    {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    static constexpr int MIPMAP_MAX = 16;
    // Largest width or height a PNG or JPEG may declare: they allocate from the header before reading
    // pixels, and no GPU takes a texture wider than this.
    static constexpr int MAX_DECODED_DIMENSION = 16384;

    // Class-wide flags, read by every load on any thread.
    static bool PNG_PREMULTIPLIED_ALPHA_ENABLED;
    static void setPNGPremultipliedAlphaEnabled(bool enabled) { PNG_PREMULTIPLIED_ALPHA_ENABLED = enabled; }
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    Image();
    ~Image() override;

    bool initWithImageFile(const std::string& path);
    // For loader threads: takes an already resolved path.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // RGBA8888 pixels of width x height; dataLen and bitsPerComponent are not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);
    // As initWithRawData, but takes over `data`, which must come from ccMalloc.
    bool initWithRawDataNoCopy(unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                               bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    bool isUnpacked() const { return _unpack; }

    // From the render format's row of the pixel-format table; 0/false/false without a row.
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Writes RGB888 or RGBA8888 pixels as PNG (path containing ".png") or JPEG; false on any failure.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    void premultiplyAlpha();
    void reversePremultipliedAlpha();

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);
    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);

protected:
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(sImageTGA* tgaData);
    // The level walk of both PVR versions (ImagePVR.cpp).
    bool loadPVRLevels(const PVRLevelWalk& walk, const unsigned char* payload, ssize_t payloadLength);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    // Drops the buffers of an earlier or half-finished load.
    void releaseBuffers();
    // What log lines about the bytes being decoded name: the file, or "image data".
    const char* sourceName() const { return _filePath.empty() ? "image data" : _filePath.c_str(); }

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

} // namespace tessera
