#pragma once
// The --trace output: one JSON object per line on stdout, nothing else there.
//   {"f":frame,"t":time,"ev":"log","text":...}     every debug-log line
//   {"f":frame,"t":time,"ev":"scene","index":0}    every build of a scene
//   ... (social, analytics and page lines come from their services)
//   {"ev":"settings","values":{...}} then {"ev":"exit","frames":N} at exit
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/event.h"
#include "platform/settings.h"

namespace drelk {

class World;

class Trace {
public:
    /// Writes to `out` (not owned) when `enabled`; otherwise every call does nothing.
    Trace(bool enabled, std::FILE* out, const World& world);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    bool enabled() const { return enabled_; }
    /// A frame-stamped event line: {"f":..,"t":..,"ev":ev, ...fields}.
    void Event(const std::string& ev, nlohmann::ordered_json fields);
    /// The closing lines.
    void Exit(const SettingsStore& settings, long frames);

private:
    void Write(const nlohmann::ordered_json& line);
    bool enabled_;
    std::FILE* out_;
    const World& world_;
    EventConnection sceneConnection_;
};

}  // namespace drelk
