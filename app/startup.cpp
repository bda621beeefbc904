/*
 * Runs a queue of start-up steps through one index, which moves on only when a step reports Next.
 */
#include "app/startup.h"

#include <utility>

namespace drelk {

void StartupSteps::Add(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }

StartupSteps::Status StartupSteps::RunOne() {
    if (finished()) return stopped_ ? Stop : Next;
    // A step holding no function counts as done, since calling an empty std::function would throw.
    const Status s = steps_[next_].run ? steps_[next_].run() : Next;
    if (s == Next) ++next_;
    else if (s == Stop) stopped_ = true;
    return s;
}

bool StartupSteps::RunAll() {
    while (!finished()) RunOne();
    return !stopped_;
}

std::vector<std::string> StartupSteps::names() const {
    std::vector<std::string> out;
    out.reserve(steps_.size());
    for (const Named& s : steps_) out.push_back(s.name);
    return out;
}

}  // namespace drelk
