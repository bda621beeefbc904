#pragma once
// The app: parses the command line, loads content, wires the engine to the game and runs the
// main loop on the chosen backend.

namespace drelk {

/// Runs the game as the command line asks; returns the process exit code. With `endsProcess`
/// (the process ends when it returns) a run that ends normally ends the process itself once the
/// settings are saved, without freeing the scene and the content object by object.
int RunApp(int argc, char** argv, bool endsProcess = false);

}  // namespace drelk
