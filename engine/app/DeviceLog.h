#pragma once

#include <string>

namespace tessera {

// The device log "qw_device.log" in the Documents (writable) folder: one JSON object written at every
// launch, before the engine starts, describing the launch time, the bundle, the shipped version, the
// device and its storage. Crash and exception reports carry it. Main thread only.
class DeviceLog
{
public:
    static constexpr const char* FILE_NAME = "qw_device.log";
    // The saved setting that keeps the device id (made once, a random UUID; never the machine id).
    static constexpr const char* DEVICE_ID_KEY = "qw_device_id";

    // Builds the object and writes it atomically, replacing the previous launch's file.
    static void writeFileArray();
    // Reads the file back and writes it to the system log.
    static void readFileArray();

    // Bytes of the file system holding the home folder; -1 when it cannot be asked.
    static long long getTotalDiskSpace();
    static long long getFreeDiskSpace();
    // Total minus free; -1 when either is -1 or free exceeds total.
    static long long getUsedDiskSpace();

    // The Documents folder (no trailing '/'), a file in it, and a file in the bundle.
    static std::string documentsPath();
    static std::string documentsPath(const std::string& name);
    static std::string bundlePath(const std::string& name);

    // The device id of the saved settings, made and flushed on first use.
    static std::string deviceIdentifier();

    // "yyyy-MM-dd HH:mm:ss" in local time, with the calendar year.
    static std::string formatLaunchTime(long long secondsSinceEpoch);
};

} // namespace tessera
