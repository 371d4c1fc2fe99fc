#pragma once

// The program a test or benchmark drives: a workspace and the windows of its first dataset,
// started as main() starts them and reached by the test code through the accessors below.
// Test code only: the program itself passes its state explicitly.

#include "ui/program.h"
#include "workflow/workspace.h"

#include <memory>

namespace fry {
class frmFryData;
class frmFryPlot;
class frmPreferences;
} // namespace fry

namespace fry::test {

inline Program &Running()
{
    static Program program;
    return program;
}

// Starts the program in a new workspace, as main() does, with every dialog that waits for a
// person going through `dialogs`; returns its data window.
inline frmFryData *StartRunningProgram(platform::Dialogs &dialogs)
{
    Program &program = Running();
    program.windows.reset();
    program = StartProgram(dialogs);
    return program.windows->First().data;
}

// Destroys the windows without running any handler, then the workspace.
inline void StopRunningProgram()
{
    Program &program = Running();
    program.windows.reset();
    program.workspace.reset();
}

[[nodiscard]] inline Workspace &TestWorkspace()
{
    return *Running().workspace;
}

// The first dataset of the running program, and what it holds.
[[nodiscard]] inline Dataset &TestDataset()
{
    return *Running().windows->First().dataset;
}
[[nodiscard]] inline Document &TestDocument()
{
    return TestDataset().document;
}
[[nodiscard]] inline Session &TestSession()
{
    return TestDataset().session;
}
[[nodiscard]] inline PictureState &TestPicture()
{
    return TestDataset().picture;
}
[[nodiscard]] inline AnalysisRunner &TestRunner()
{
    return TestDataset().runner;
}
[[nodiscard]] inline QUndoStack &TestHistory()
{
    return TestDataset().history;
}

// Its windows; null while not running (or before the window is made).
[[nodiscard]] inline frmFryData *TestDataWindow()
{
    return Running().windows ? Running().windows->First().data : nullptr;
}
[[nodiscard]] inline frmFryPlot *TestFryWindow()
{
    return Running().windows ? Running().windows->First().plot : nullptr;
}
[[nodiscard]] inline frmPreferences *TestPreferencesWindow()
{
    return Running().windows ? Running().windows->First().preferences : nullptr;
}

} // namespace fry::test
