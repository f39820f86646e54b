#pragma once

#include <string>

namespace tessera {

enum
{
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    // The pixel data is shorter than the header requires (also a run-length stream that ends early).
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    // Header too short, out of memory, or the flip failed.
    TGA_ERROR_MEMORY = 4,
    // A type other than 1, 2, 3 or 10, or a pixel depth we cannot hold (0, or above 32 bits).
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// A loaded TGA file. The record and its pixels come from ccMalloc; tgaDestroy frees both.
typedef struct sImageTGA
{
    int status;
    unsigned char type, pixelDepth;
    // Unsigned: the file stores 16-bit sizes without sign.
    unsigned short width, height;
    unsigned char* imageData;
    int flipped;
} tImageTGA;

bool tgaLoadHeader(unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
bool tgaLoadImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
bool tgaLoadRLEImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
void tgaFlipImage(tImageTGA* info);
void tgaDestroy(tImageTGA* info);

// Null only for null input (or no memory for the record); otherwise check the record's status.
tImageTGA* tgaLoadBuffer(unsigned char* buffer, long size);
// Reads the file and loads it; null when the file is empty or unreadable.
tImageTGA* tgaLoad(const char* filename);

} // namespace tessera
