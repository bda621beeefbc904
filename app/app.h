#pragma once
// The app: parses the command line, loads content, wires the engine to the game and runs the
// main loop on the chosen backend.

namespace drelk {

/// Runs the game as the command line asks; returns the process exit code.
int RunApp(int argc, char** argv);

}  // namespace drelk
