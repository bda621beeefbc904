#pragma once
// The wiring check of the content checker: what the shipped content leaves unconnected.
//
// For every component type of the game it lists
//   - each described link field (an object, transform or component reference, a list of them,
//     an event list) that an object of the content leaves unlinked: a null reference, a null
//     list item, an empty list, an event list with no handler;
//   - each described operation that no content binds: no event list names it and no animation
//     event of an animator on an object that carries it.
// Code that sets a field or calls an operation is invisible here, and so are the parts the game
// leaves open on purpose: those are listed in the allow-list, `wiring_allow.txt` in the content
// folder, one entry a line with its reason:
//   <status> <Component>.<member>[,<member>...][@<object path>[,<object path>...]] <reason...>
// status: "unused" (left open on purpose), "code" (code sets or calls it) or "to-be-bound" (a
// change in progress binds it; prune once it has). An object path prefix ending in "*" matches
// every object whose path starts with it; without one the entry covers every object. Lines
// starting with '#' are comments. A member written as "Other.member" names another component
// for itself and the members after it ("code A.x,y,B.z"). A copy of a template is reported only where it differs from
// its template, so one entry for the template covers its copies.
//
// Anything found that no entry covers fails the check, named by file, object, component and
// field (or operation); entries that cover nothing are reported as no longer needed (they do not
// fail the check, so a merged binding never breaks it).
//
//   std::vector<WiringFinding> found = FindUnwiredContent(world, contentDir);  // scene 0 built
//   WiringReport r = CompareWithAllowList(found, allow);
#include <cstdio>
#include <string>
#include <vector>

namespace drelk {

class World;

struct WiringFinding {
    bool isOperation = false;
    std::string file;       ///< content file ("" for an operation)
    std::string object;     ///< "/Root/Child" ("" for an operation)
    std::string component;  ///< type name
    std::string member;     ///< field or operation name
    std::string problem;    ///< "left unlinked", "item 2 left unlinked", "empty", "no handler", "never bound"
    /// "templates/pages.json: object '/GameOverPage': field 'UIGameOver.unlockItem': left unlinked"
    std::string Format() const;
};

struct WiringAllowEntry {
    std::string status;  ///< "unused", "code" or "to-be-bound"
    std::string component, member;
    std::string object;  ///< "" for every object; a trailing '*' makes it a prefix
    std::string reason;
    int line = 0;
    bool Covers(const WiringFinding& f) const;
};

struct WiringReport {
    std::vector<WiringFinding> unlisted;     ///< found and not covered: the check fails
    std::vector<WiringAllowEntry> unneeded;  ///< entries that covered nothing
};

/// Every unlinked field and unbound operation of the game's components in the loaded content:
/// the templates and the built scene (a scene object copied from a template is reported once,
/// under the template's file). `contentDir` names the files.
std::vector<WiringFinding> FindUnwiredContent(World& world, const std::string& contentDir);

/// Parses an allow-list; false with `error` ("wiring_allow.txt:12: ...") on a malformed line.
bool ParseWiringAllowList(const std::string& text, const std::string& fileName, std::vector<WiringAllowEntry>& out,
                          std::string& error);

WiringReport CompareWithAllowList(const std::vector<WiringFinding>& found, const std::vector<WiringAllowEntry>& allow);

/// The check as the content checker runs it: finds, reads `<contentDir>/wiring_allow.txt`,
/// compares, prints the faults to `err` and a summary to `out`. Returns 0 when nothing is
/// unlisted, 1 otherwise (also for a missing or malformed allow-list).
int RunWiringCheck(World& world, const std::string& contentDir, std::FILE* out, std::FILE* err);

}  // namespace drelk
