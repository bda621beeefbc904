#pragma once
// The app's start-up as a list of named steps run in order (parse the command line, open the
// data folder, load the content, start the renderer, build the scene, ...). The desktop runs
// them back to back before its first frame; the browser runs one step per animation frame, so
// no single task holds the page for the whole start-up and the page stays responsive while the
// game starts.
//
//   StartupSteps steps;
//   steps.Add("content", [&] { return LoadIt() ? StartupSteps::Next : StartupSteps::Stop; });
//   steps.Add("storage", [&] { return Restored() ? StartupSteps::Next : StartupSteps::Wait; });
//   steps.RunAll();                       // desktop
//   while (!steps.finished()) steps.RunOne();  // web: one call per browser frame
//
// A step that stops ends the start-up there (the app reports why, the step's owner keeps the
// reason); one that waits is run again (on the next frame on the web).
#include <functional>
#include <string>
#include <vector>

namespace drelk {

class StartupSteps {
public:
    enum Status {
        Next,  ///< done: the following step runs next
        Wait,  ///< not yet (waiting on the browser): run this step again later
        Stop,  ///< failed: the start-up ends here
    };
    using Step = std::function<Status()>;

    /// Appends a step; `name` says what it does (shown with its time on the web).
    void Add(std::string name, Step step);
    /// Runs the current step once and moves on when it is done. Does nothing once finished.
    Status RunOne();
    /// Runs the steps one after another until all are done (true) or one stops (false). A step
    /// that waits is run again at once.
    bool RunAll();

    /// Every step ran, or one stopped.
    bool finished() const { return stopped_ || next_ >= steps_.size(); }
    bool stopped() const { return stopped_; }
    /// The step that runs next (or the one that stopped); "" when all are done.
    std::string current() const { return next_ < steps_.size() ? steps_[next_].name : std::string(); }
    std::size_t size() const { return steps_.size(); }
    std::vector<std::string> names() const;

private:
    struct Named {
        std::string name;
        Step run;
    };
    std::vector<Named> steps_;
    std::size_t next_ = 0;
    bool stopped_ = false;
};

}  // namespace drelk
