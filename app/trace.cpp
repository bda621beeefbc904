#include "app/trace.h"

#include <cmath>

#include "engine/core/world.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace drelk {

namespace {
// The listener is a plain function, so the Trace comes back through `user`, as given to
// SetListener.
void OnLogLine(const LogLine& line, void* user) {
    static_cast<Trace*>(user)->Event("log", {{"text", line.text}});
}
}  // namespace

Trace::Trace(bool enabled, std::FILE* out, const World& world) : enabled_(enabled), out_(out), world_(world) {
    if (!enabled_) return;
    LogRing::SetListener(&OnLogLine, this);
    // Written as the build begins, so the scene line comes before what its objects report.
    sceneConnection_ = SceneManager::sceneBuilding().Subscribe([this](int index) { Event("scene", {{"index", index}}); });
}

Trace::~Trace() {
    // Otherwise the log would keep calling OnLogLine with a pointer to a destroyed Trace.
    if (enabled_) LogRing::SetListener(nullptr, nullptr);
}

void Trace::Event(const std::string& ev, nlohmann::ordered_json fields) {
    if (!enabled_) return;
    // Milliseconds are plenty, and rounding keeps lines short and stable across runs.
    const double t = std::round(world_.time.unscaledTime * 1000.0) / 1000.0;
    nlohmann::ordered_json line;
    line["f"] = world_.time.frameCount;
    line["t"] = t;
    line["ev"] = ev;
    // The ordered object keeps insertion order, so the stamp leads the line. A field named "t"
    // would replace the stamp's value in place.
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    Write(line);
}

void Trace::Write(const nlohmann::ordered_json& line) {
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
    // Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed per line so that a reader sees it at once and a crash does not lose it.
    std::fflush(out_);
}

void Trace::Exit(const SettingsStore& settings, long frames) {
    if (!enabled_) return;
    // Written piece by piece: an ordered object looks each key up by a linear search, so
    // building one of every stored key took time quadratic in their number. The store's keys
    // are unique, so the line is the same as the object's.
    const auto dump = [](const nlohmann::ordered_json& v) {
        return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    std::string text = "{\"ev\":\"settings\",\"values\":{";
    bool first = true;
    for (const SettingsStore::Entry& e : settings.All()) {
        if (!first) text += ',';
        first = false;
        text += dump(e.key);
        text += ':';
        if (const int* i = std::get_if<int>(&e.value)) text += dump(*i);
        else text += dump(std::get<std::string>(e.value));
    }
    text += "}}";
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
    nlohmann::ordered_json x;
    x["ev"] = "exit";
    x["frames"] = frames;
    Write(x);
}

}  // namespace drelk
