#pragma once
// The content loader: JSON scene and template files into scene objects, through the registry.
//
// A content folder holds `scenes/*.json` ({"index": N, "objects": [...]}) and
// `templates/*.json` ({"templates": [...]}), every other .json file being configuration that
// this loader only checks for well-formed JSON. An object is
//   {"name": "...", "tag": "...", "layer": 0-31, "active": bool,
//    "position": [x,y,z], "rotation": [ex,ey,ez] (Euler degrees), "scale": [x,y,z],
//    "components": [{"type": "TypeName", "enabled": bool, "<field>": value, ...}],
//    "children": [...],
//    "template": "Name"}      // optional: this object is a copy of that template; its
//                             // "components" then override fields of the copy's components
//                             // (the n-th entry of a type the copy's n-th component of that
//                             // type; past those it adds one), its "children" are added, and
//    "remove": ["Child", ...],  // drops children the copy brought (first), and
//    "edit": [{"name": "Child" or "Child/Grandchild", ...}]  // changes them in place by the
//                             // same rules (an edit may itself remove, edit and add)
// A template whose root has "template" is derived: a copy of its base, changed as above, its
// references pointing into itself. Bases are built first; a loop of bases is refused.
// An enum field declared with DRELK_CONTENT_ENUM takes a value's name ("Sliced") or its number;
// anything else is refused, the message listing the names.
// References: null, {"ref": "Root/Child"} (a path from this file's root objects; in a template
// the first name is that template's own, and paths stay inside it), {"template": "Name"} (a
// template's root), with
// "component": "TypeName" to name a component other than the field's own type.
// Event lists: [{"target": {"ref": ...}, "component": "TypeName", "op": "Name", "arg": value}],
// or "args": [value, ...] for an operation of several arguments (one value each, in order). A
// Vector3 argument is [x, y, z] or {"positionOf": reference}: that object's world position when
// the binding runs (a blast bound to its own barrel hurts where the barrel is).
//
// Loading checks everything: a bad file is refused with a message naming the file, the object
// path and the field, and nothing stays loaded. Once loaded, building a scene cannot fail.
// A load runs in phases (loader.cpp): read the folder, parse every file, sort scenes and
// templates, derive (refuse loops, order bases before what copies or points at them), build the
// templates, check the scenes by building each once; Content::Loader runs them a step at a time.
//
// Limits, each a named fault: only regular files (links to them too) of at most 16 MB are read,
// 128 MB and 20,000 folder entries in all (links to folders are not followed); JSON nests at most
// 256 levels and objects 64 (a template's copy counts its own depth); numbers must fit a float;
// names hold no control characters; a field's Range (registry.h) holds; no template reaches
// itself through {"template": ...} values or copies (the error names the loop, "A -> B -> A"),
// and a MakesCopies field never names its own object or one above it; every image a
// NamesImage field names is checked through the installed FileCheck when loading from a folder.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"

namespace drelk {

class World;
class GameObject;

/// Checks a file that a field names (its full path); returns "" when good, else the problem in a
/// few words ("cannot be decoded: ..."), which follows the file's name in the error.
using FileCheck = std::function<std::string(const std::string& path)>;

struct ContentError {
    std::string file;        // relative to the content folder
    std::string objectPath;  // "/Root/Child", or "" for file-level faults
    std::string field;       // "Type.field", a key of the object, or ""
    std::string message;
    std::string Format() const;
};

class Content {
public:
    Content();
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    /// Loads every file under `dir` into `world` (templates are created; scenes are checked by
    /// building them once as templates and throwing that copy away). On failure nothing stays
    /// in the world and `errors()` says why.
    [[nodiscard]] bool Load(World& world, const std::string& dir);
    /// Loads from in-memory files (name -> text), for tests. Files that fields name (images) are
    /// not checked: there is no folder to find them in.
    [[nodiscard]] bool LoadFiles(World& world, const std::map<std::string, std::string>& files);

    /// With `on`, the next load builds the objects of a template that no other template copies
    /// or points at (a level) only when it is first copied or looked up (through Template or
    /// any copy made in the world, after InstallSceneBuilder), so start-up does not pay for
    /// every level. Its description is still read and checked for loops at load; faults in its
    /// fields are found when it is built (logged then). Off by default: the content check and
    /// tests build everything at load, or call BuildPendingTemplates.
    void SetBuildOnFirstUse(bool on) { buildOnFirstUse_ = on; }
    /// Builds every template still waiting for its first use; false with `errors()` filled
    /// (file, object and field of each fault) when one of them is faulty.
    [[nodiscard]] bool BuildPendingTemplates();
    /// How many templates still wait for their first use.
    std::size_t pendingTemplates() const;

    /// Installs the check for files of one kind (the render module checks images). Process-wide.
    static void SetFileCheck(FieldFile kind, FileCheck check);

    const std::vector<ContentError>& errors() const { return errors_; }
    /// Installs the scene builder of `world` (call after a successful Load), and the hook that
    /// builds a waiting template when the world first copies it.
    void InstallSceneBuilder(World& world);
    bool HasScene(int index) const;
    /// A template's root by name, or nullptr.
    GameObject* Template(const std::string& name) const;
    /// Every file that was read (relative names), for the content checker.
    std::vector<std::string> files() const;

    /// A load in bounded steps, for a start-up that may not hold its thread long (the browser,
    /// between animation frames): each Step reads the folder, parses one file, sorts and derives,
    /// makes the templates' roots, builds one template or checks one scene. Run to the end it is
    /// Load (or LoadFiles), with the same result and errors; the Content is not to be used
    /// until it is done.
    class Loader {
    public:
        Loader(Content& content, World& world, const std::string& dir);
        Loader(Content& content, World& world, std::map<std::string, std::string> files);
        ~Loader();
        Loader(const Loader&) = delete;
        Loader& operator=(const Loader&) = delete;
        enum Progress { More, Done, Failed };
        /// One step; Done or Failed (see errors()) once the load is over, and again after it.
        Progress Step();
        /// The remaining steps at once; true when the content loaded.
        bool Run();

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::vector<ContentError> errors_;
    bool buildOnFirstUse_ = false;
    // The world's hooks reach this loader through it; they do nothing once it is gone (a world
    // may outlive its loader and still copy things while it is torn down).
    std::shared_ptr<Content*> self_ = std::make_shared<Content*>(this);
};

}  // namespace drelk
