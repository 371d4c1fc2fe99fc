#pragma once

namespace fry {

class Workspace;

// "&Quit": ends at once; no close handler runs and nothing is written.
void EndProgram(Workspace &workspace);

} // namespace fry
