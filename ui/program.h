#pragma once

#include "workflow/workspace.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fry {

namespace platform {
class Dialogs;
}

class Dataset;
class Workspace;
class frmFryData;
class frmFryPlot;
class frmPreferences;

// The windows of one dataset: the data window from its opening, the Fry plot window and the
// preferences dialog from their first use.
struct DatasetWindows {
    Dataset *dataset = nullptr;
    frmFryData *data = nullptr;
    frmFryPlot *plot = nullptr;
    frmPreferences *preferences = nullptr;
};

// The windows of a workspace's datasets. They live until this goes, which destroys them
// without running any handler (the program's end; tests start every case afresh).
class ProgramWindows
{
public:
    // Every dialog that waits for a person goes through `dialogs`, which must outlive the windows.
    ProgramWindows(Workspace &workspace, platform::Dialogs &dialogs);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // Opens a new dataset in the workspace and its data window: the window is made, its load
    // handler runs (which shows the Fry plot window), its history starts, and it is shown.
    DatasetWindows &OpenDataset();
    [[nodiscard]] std::size_t Count() const { return m_windows.size(); }
    [[nodiscard]] const DatasetWindows &At(std::size_t i) const { return *m_windows.at(i); }
    // The windows of the dataset opened first.
    [[nodiscard]] const DatasetWindows &First() const { return At(0); }

private:
    Workspace &m_workspace;
    platform::Dialogs &m_dialogs;
    std::vector<std::unique_ptr<DatasetWindows>> m_windows;
};

// The running program: its state and the windows that show it. The windows go first, without
// running any handler, then the state.
struct Program {
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ProgramWindows> windows;

    [[nodiscard]] Dataset &FirstDataset() const { return *windows->First().dataset; }
};

// Start-up: makes the program's workspace and opens its first dataset with its windows, and
// offers back the saves a crash cut short. Every dialog that waits for a person goes through
// `dialogs`, which must outlive the windows.
[[nodiscard]] Program StartProgram(platform::Dialogs &dialogs);
// The same in a workspace made by the caller (several programs side by side in one process).
[[nodiscard]] std::unique_ptr<ProgramWindows> StartProgram(Workspace &workspace, platform::Dialogs &dialogs);

} // namespace fry
