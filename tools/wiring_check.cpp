// The content checker's wiring check (wiring_check.h).
#include "tools/wiring_check.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

#include "engine/anim/animation_system.h"
#include "engine/core/world.h"
#include "game/register.h"
#include "platform/animation.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

namespace {

namespace fs = std::filesystem;

// Looked up directly inside the content directory; the same name prefixes parse errors and the
// notes about stale entries.
constexpr const char* kAllowListFile = "wiring_allow.txt";

// Returns the bytes unchanged. A file that can't be opened comes back as an empty string rather
// than an error, so a caller that cares about a missing file has to test for it first.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the content files say about where objects come from: the file of each template, and
// every object that is a copy of a template (by its path, "/Boss1/Enemies/Boss0" -> "EnemyBoss").
struct ContentMap {
    std::map<std::string, std::string> templateFile;  // template name -> "templates/pages.json"
    std::map<std::string, std::string> copyOf;        // object path -> template name

    // A template derived from another (its root names a base) is a kind of its own: what the
    // allow list grants the base does not cover it, so its root is not taken for a copy.
    void Copies(const nlohmann::json& o, const std::string& parent, bool derivedRoot = false) {
        // An object without a string name ends the descent here: its children's paths could not be
        // built, so copies below it are not recorded.
        if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) return;
        const std::string path = parent + "/" + o["name"].get<std::string>();
        if (!derivedRoot && o.contains("template") && o["template"].is_string()) copyOf[path] = o["template"].get<std::string>();
        // derivedRoot is left at its default for the children, so it exempts only the root; a copy
        // nested inside a derived template is still recorded.
        if (o.contains("children") && o["children"].is_array())
            for (const nlohmann::json& c : o["children"]) Copies(c, path);
    }

    // Reads both folders without throwing on bad content: a folder that can't be opened gives an
    // empty loop, and malformed JSON parses to a discarded value that fails the is_object test. If
    // two files define the same template name, the one visited last supplies templateFile.
    explicit ContentMap(const std::string& contentDir) {
        std::error_code ec;
        for (const char* folder : {"templates", "scenes"}) {
            for (const auto& e : fs::directory_iterator(fs::path(contentDir) / folder, ec)) {
                if (!e.is_regular_file() || e.path().extension() != ".json") continue;
                const nlohmann::json doc = nlohmann::json::parse(ReadText(e.path()), nullptr, false);
                if (!doc.is_object()) continue;
                const std::string file = std::string(folder) + "/" + e.path().filename().string();
                const char* list = std::string(folder) == "templates" ? "templates" : "objects";
                if (!doc.contains(list) || !doc[list].is_array()) continue;
                for (const nlohmann::json& t : doc[list]) {
                    if (list == std::string("templates") && t.is_object() && t.contains("name") &&
                        t["name"].is_string())
                        templateFile[t["name"].get<std::string>()] = file;
                    // Roots in a template file are the templates themselves, hence derivedRoot;
                    // roots in a scene file are ordinary objects and may be copies.
                    Copies(t, "", list == std::string("templates"));
                }
            }
        }
    }

    // The same place in the template `path` was copied from ("/EnemyBoss/HealthBar"), or "" when
    // no enclosing object is a copy.
    // The same places in the templates `path` may have been copied from ("/EnemyBoss/HealthBar"),
    // nearest copy first. Copies made as the scene starts (a pool's first instances, the first
    // page) are not in the files: an object named like a template is taken for a copy of it.
    std::vector<std::string> InTemplates(const std::string& path) const {
        std::vector<std::string> out;
        // Cuts the path at each slash from the right. With "/Boss1/Enemies/Boss0" a copy of
        // EnemyBoss, "/Boss1/Enemies/Boss0/HealthBar" is first tried whole, then cut to
        // "/Boss1/Enemies/Boss0", which yields "/EnemyBoss" plus the tail "/HealthBar". The walk
        // ends when the cut reaches the leading slash at 0.
        for (std::size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
            const std::string head = path.substr(0, end);
            const auto it = copyOf.find(head);
            if (it != copyOf.end()) out.push_back("/" + it->second + path.substr(end));
            const std::string name = head.substr(head.rfind('/') + 1);
            // The name rule skips roots: the path "/EnemyBoss/HealthBar" of the template itself
            // would otherwise map to itself, and its own finding would then count as inherited and
            // vanish.
            if (head.rfind('/') != 0 && templateFile.count(name)) out.push_back("/" + name + path.substr(end));
        }
        return out;
    }
};

// Keeps overwriting the match while climbing, so the result is the base-most type that has the
// operation, or nullptr when no type in the chain has it.
const TypeInfo* DeclaringType(const TypeInfo& type, const std::string& op) {
    const TypeInfo* found = nullptr;
    for (const TypeInfo* t = &type; t; t = t->base)
        if (t->FindOperation(op)) found = t;
    return found;
}

// Gathers raw results over all visited objects: the operations something binds and the reference
// fields with a gap. Neither is final until the whole walk is done, since a later object may bind
// an operation and a copy's gap may turn out to be its template's.
struct Walker {
    World& world;
    // Matched by address against what Component::Type() returns, so it has to hold those same
    // TypeInfo objects, not copies.
    std::set<const TypeInfo*> gameTypes;
    // (type name, operation) bound somewhere, marked on every type of the chain that has it.
    std::set<std::pair<std::string, std::string>> bound;
    std::vector<WiringFinding> fields;
    std::set<std::string> seen;  // object + component + member, so a scene copy of a template reports once

    // A binding on a derived type also marks its bases. The report asks only about the declaring
    // type, so marking just the target's own type would leave an inherited operation looking
    // unbound.
    void MarkBound(const TypeInfo& type, const std::string& op) {
        for (const TypeInfo* t = &type; t; t = t->base)
            if (t->FindOperation(op)) bound.insert({t->name, op});
    }

    void Field(const std::string& file, const std::string& path, const TypeInfo& type, const FieldInfo& f,
               std::string problem) {
        // The file is not part of the key: a path met again in another file keeps the file of its
        // first visit. Siblings with the same name share a path and so report the same problem
        // once.
        const std::string key = path + "|" + type.name + "|" + f.name + "|" + problem;
        if (!seen.insert(key).second) return;
        WiringFinding w;
        w.file = file;
        w.object = path;
        w.component = type.name;
        w.member = f.name;
        w.problem = std::move(problem);
        fields.push_back(std::move(w));
    }

    // Event lists are followed on every component, because a component outside gameTypes can still
    // bind a game operation. Problems are reported for game components only.
    void VisitComponent(const std::string& file, const std::string& path, drelk::Component& c) {
        const TypeInfo& type = c.Type();
        const bool isGame = gameTypes.count(&type) != 0;
        for (const FieldInfo& f : type.fields) {
            if (!f.holdsRefs()) continue;
            void* at = f.address(c);
            if (f.kind == FieldKind::EventList) {
                const auto& list = *static_cast<EventList*>(at);
                for (const EventBinding& b : list.bindings) {
                    if (const drelk::Component* target = b.target.get(); target && b.operation)
                        MarkBound(target->Type(), b.operation->name);
                }
                if (isGame && list.bindings.empty()) Field(file, path, type, f, "no handler");
                if (isGame)
                    for (std::size_t i = 0; i < list.bindings.size(); ++i)
                        if (!list.bindings[i].target)
                            Field(file, path, type, f, "handler " + std::to_string(i) + " left unlinked");
                continue;
            }
            if (!isGame) continue;
            if (f.kind == FieldKind::List) {
                const std::size_t n = f.listSize(at);
                if (f.elementKind == FieldKind::EventList) continue;  // none in the game
                if (n == 0) {
                    Field(file, path, type, f, "empty");
                    continue;
                }
                // Counts references in the order forEachRef visits them, from 0; it must advance
                // for linked ones too, or the reported item number would be off.
                std::size_t i = 0;
                f.forEachRef(c, [&](RefBase& r) {
                    if (!r.Resolve()) Field(file, path, type, f, "item " + std::to_string(i) + " left unlinked");
                    ++i;
                });
                continue;
            }
            // A field that isn't a list gets at most one finding, however many of its references
            // are missing.
            bool linked = true;
            f.forEachRef(c, [&](RefBase& r) { linked = linked && r.Resolve() != nullptr; });
            if (!linked) Field(file, path, type, f, "left unlinked");
        }
    }

    // Animation events name an operation, not a target, so each component on the animator's own
    // object that has it is marked; parents and children are not searched. All states of the
    // controller count, whether or not play ever reaches them.
    void AnimationEvents(GameObject& g) {
        const Animator* anim = g.GetComponent<Animator>();
        if (!anim || anim->controller.empty()) return;
        const AnimController* controller = world.System<AnimationSystem>().library().FindController(anim->controller);
        if (!controller) return;
        for (const AnimState& s : controller->states) {
            if (!s.clip) continue;
            for (const AnimEvent& e : s.clip->events)
                for (const auto& c : g.components())
                    if (c->Type().FindOperation(e.op)) MarkBound(c->Type(), e.op);
        }
    }

    // Builds paths in the same "/Root/Child" form as ContentMap::Copies. The two must stay alike,
    // or no finding could be traced back to its template.
    void VisitObject(const std::string& file, const std::string& parentPath, GameObject& g) {
        const std::string path = parentPath + "/" + g.name();
        AnimationEvents(g);
        for (const auto& c : g.components()) VisitComponent(file, path, *c);
        Transform* t = g.transform();
        for (int i = 0; i < t->childCount(); ++i) VisitObject(file, path, *t->GetChild(i)->gameObject());
    }
};

}  // namespace

std::string WiringFinding::Format() const {
    // Operation findings belong to a type, not a place, so their file and object are empty and are
    // left out of the text.
    if (isOperation) return "component '" + component + "': operation '" + member + "': " + problem;
    return file + ": object '" + object + "': field '" + component + "." + member + "': " + problem;
}

// An entry without an object covers the member everywhere, and is the only kind that can cover an
// operation.
bool WiringAllowEntry::Covers(const WiringFinding& f) const {
    if (f.component != component || f.member != member) return false;
    if (object.empty()) return true;
    if (f.isOperation) return false;
    // A trailing star makes the rest a plain prefix that does not stop at a slash: "/Boss*"
    // compares 5 characters and covers "/Boss1/Enemies" as well as "/BossRoom". A star anywhere
    // else is an ordinary character.
    if (object.back() == '*') return f.object.compare(0, object.size() - 1, object, 0, object.size() - 1) == 0;
    return f.object == object;
}

// Needs a world whose templates and scene are already built. The walk over both comes first, then
// the removal of inherited findings, and last the operations, which can be judged only once every
// binding has been seen.
std::vector<WiringFinding> FindUnwiredContent(World& world, const std::string& contentDir) {
    Walker w{world, {}, {}, {}, {}};
    Registry game;
    RegisterGameTypes(game);
    for (const TypeInfo* t : game.types()) w.gameTypes.insert(t);

    const ContentMap map(contentDir);
    // Templates go before the scene so that, where both have the same path, the finding names the
    // template's file.
    for (GameObject* root : world.templates()) {
        const auto it = map.templateFile.find(root->name());
        w.VisitObject(it == map.templateFile.end() ? "templates" : it->second, "", *root);
    }
    for (GameObject* root : SceneRoots()) w.VisitObject("scenes/scene0.json", "", *root);

    // A copy of a template is reported only where it differs from its template: a link its
    // template has and the copy drops is the copy's fault, one the template lacks is the
    // template's (reported once, there).
    std::set<std::string> found;
    for (const WiringFinding& f : w.fields)
        found.insert(f.object + "|" + f.component + "|" + f.member + "|" + f.problem);
    std::vector<WiringFinding> out;
    for (WiringFinding& f : w.fields) {
        const std::string what = "|" + f.component + "|" + f.member + "|" + f.problem;
        std::vector<std::string> places = map.InTemplates(f.object);
        bool inherited = false;
        // The list grows while it is read, which is why it is indexed: if "/EnemyBoss/HealthBar"
        // is itself a copy of a template Bar, "/Bar" is added and checked too. The limit of 64
        // places ends the search when templates refer to each other in a circle.
        for (std::size_t i = 0; i < places.size() && !inherited && i < 64; ++i) {
            inherited = found.count(places[i] + what) != 0;
            for (std::string& deeper : map.InTemplates(places[i])) places.push_back(std::move(deeper));
        }
        if (!inherited) out.push_back(std::move(f));
    }
    for (const TypeInfo* t : game.types()) {
        for (const OperationInfo& op : t->operations) {
            if (DeclaringType(*t, op.name) != t) continue;  // reported with the type that declares it
            if (w.bound.count({t->name, op.name})) continue;
            WiringFinding f;
            f.isOperation = true;
            f.component = t->name;
            f.member = op.name;
            f.problem = "no content binds it";
            out.push_back(std::move(f));
        }
    }
    return out;
}

// Appends to `out` and stops at the first bad line, so after a failure the entries of earlier
// lines are still in it. A line "unused Type.a,b@/X,/Y some reason" becomes four entries sharing
// line, status and reason.
bool ParseWiringAllowList(const std::string& text, const std::string& fileName, std::vector<WiringAllowEntry>& out,
                          std::string& error) {
    std::istringstream in(text);
    int line = 0;
    for (std::string l; std::getline(in, l);) {
        ++line;
        std::istringstream words(l);
        WiringAllowEntry e;
        e.line = line;
        std::string what;
        // Skips blank lines, where no word can be read, and lines whose first word starts with
        // '#'.
        if (!(words >> e.status) || e.status[0] == '#') continue;
        const std::string where = fileName + ":" + std::to_string(line) + ": ";
        if (e.status != "unused" && e.status != "code" && e.status != "to-be-bound") {
            error = where + "status '" + e.status + "' is not unused, code or to-be-bound";
            return false;
        }
        // A word ends at white space, so an object path containing a space can be given only as a
        // prefix with a star, cut before the space.
        if (!(words >> what)) {
            error = where + "no Component.member after the status";
            return false;
        }
        std::string objects;
        // The objects are cut off before the dot is searched for, so a dot in an object path can't
        // be taken for the one after the component.
        if (const auto at = what.find('@'); at != std::string::npos) {
            objects = what.substr(at + 1);
            what.resize(at);
        }
        const auto dot = what.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) {
            error = where + "'" + what + "' is not Component.member";
            return false;
        }
        e.component = what.substr(0, dot);
        std::getline(words >> std::ws, e.reason);
        if (e.reason.empty()) {
            error = where + "no reason given for " + what;
            return false;
        }
        // "Type.a,b,c@/X,/Y": one entry per member and object.
        const auto split = [](const std::string& list) {
            std::vector<std::string> parts;
            std::string part;
            std::istringstream in(list);
            while (std::getline(in, part, ',')) parts.push_back(part);
            // An empty list still gives one empty part. Without '@' the object loop therefore runs
            // once and makes an entry for all objects, and an empty member reaches the check that
            // rejects it.
            if (parts.empty()) parts.push_back("");
            return parts;
        };
        // An item with its own "Type." names another component for itself and those after it.
        std::string component = e.component;
        // "Type.a,Other.b,c" gives Type.a, Other.b and Other.c, because `component` keeps its
        // value from one item to the next.
        for (std::string member : split(what.substr(dot + 1))) {
            if (const auto d = member.find('.'); d != std::string::npos) {
                component = member.substr(0, d);
                member.erase(0, d + 1);
            }
            if (member.empty() || component.empty()) {
                error = where + "an empty member in '" + what + "'";
                return false;
            }
            for (const std::string& object : split(objects)) {
                WiringAllowEntry one = e;
                one.component = component;
                one.member = member;
                one.object = object;
                out.push_back(std::move(one));
            }
        }
    }
    return true;
}

WiringReport CompareWithAllowList(const std::vector<WiringFinding>& found, const std::vector<WiringAllowEntry>& allow) {
    WiringReport r;
    std::vector<bool> used(allow.size(), false);
    for (const WiringFinding& f : found) {
        bool covered = false;
        // No early exit on a match: entries may overlap, and each one that covers the finding has
        // to be marked used or it would be listed as unneeded.
        for (std::size_t i = 0; i < allow.size(); ++i) {
            if (!allow[i].Covers(f)) continue;
            covered = true;
            used[i] = true;
        }
        if (!covered) r.unlisted.push_back(f);
    }
    for (std::size_t i = 0; i < allow.size(); ++i)
        if (!used[i]) r.unneeded.push_back(allow[i]);
    return r;
}

// Returns 1 for a missing or malformed allow list or an unlisted finding, else 0. Entries that
// cover nothing are only printed to `out` and do not change the result.
int RunWiringCheck(World& world, const std::string& contentDir, std::FILE* out, std::FILE* err) {
    const fs::path allowPath = fs::path(contentDir) / kAllowListFile;
    // Tested separately because ReadText would turn a missing file into empty text, which parses
    // as a valid list with no entries.
    std::ifstream probe(allowPath);
    if (!probe) {
        std::fprintf(err, "wiring check: %s is missing\n", allowPath.string().c_str());
        return 1;
    }
    std::vector<WiringAllowEntry> allow;
    std::string error;
    if (!ParseWiringAllowList(ReadText(allowPath), kAllowListFile, allow, error)) {
        std::fprintf(err, "wiring check: %s\n", error.c_str());
        return 1;
    }
    const std::vector<WiringFinding> found = FindUnwiredContent(world, contentDir);
    const WiringReport r = CompareWithAllowList(found, allow);
    for (const WiringAllowEntry& e : r.unneeded)
        std::fprintf(out, "wiring check: %s:%d: %s %s.%s%s%s covers nothing any more (prune it)\n", kAllowListFile,
                     e.line, e.status.c_str(), e.component.c_str(), e.member.c_str(), e.object.empty() ? "" : "@",
                     e.object.c_str());
    if (!r.unlisted.empty()) {
        std::fprintf(err, "wiring check: %zu unconnected part%s of the content not in %s:\n", r.unlisted.size(),
                     r.unlisted.size() == 1 ? "" : "s", kAllowListFile);
        for (const WiringFinding& f : r.unlisted) std::fprintf(err, "  %s\n", f.Format().c_str());
        return 1;
    }
    // Reached only when each finding is covered, so found.size() is the number of allowed
    // findings, not of allow-list entries.
    std::fprintf(out, "wiring check: every link and operation is wired or allowed (%zu allowed)\n", found.size());
    return 0;
}

}  // namespace drelk
