#include "workflow/workspace.h"

#include <algorithm>

namespace fry {

namespace {

// A long history of a large dataset holds many copies of its points: keep the last 100 edits.
constexpr int kUndoLimit = 100;

} // namespace

Dataset::Dataset(Workspace &owner) : workspace(owner), session(owner.session), runner(owner.runner)
{
    history.setUndoLimit(kUndoLimit);
    editHistories.addStack(&history);
    editHistories.setActiveStack(&history);
    QObject::connect(&history, &QUndoStack::indexChanged, &history, [this] { ++historyGeneration; });
}

Dataset::~Dataset()
{
    // The review's histories may still be in the group; the group lets go of them first.
    for (QUndoStack *stack : editHistories.stacks())
        editHistories.removeStack(stack);
}

void Dataset::SetViews(ProgramViews views)
{
    m_views = std::move(views);
    m_fry = nullptr;
    m_preferences = nullptr;
}

void Dataset::ClearViews()
{
    SetViews(ProgramViews());
}

FryView *Dataset::EnsureFryPlotWindow()
{
    if (!m_fry && m_views.makeFry)
        m_fry = m_views.makeFry();
    return m_fry;
}

PreferencesView *Dataset::PreferencesWindow()
{
    if (!m_preferences && m_views.makePreferences)
        m_preferences = m_views.makePreferences();
    return m_preferences;
}

Workspace::Workspace() = default;

Workspace::~Workspace()
{
    // A job's worker reads a dataset's values: it ends before the datasets go.
    runner.StopAll();
}

Dataset &Workspace::OpenDataset()
{
    m_datasets.push_back(std::make_unique<Dataset>(*this));
    return *m_datasets.back();
}

void Workspace::CloseDataset(Dataset &dataset)
{
    // Jobs made from its points end with it: the runner drops the jobs of a document gone.
    std::erase_if(m_datasets,
                  [&dataset](const std::unique_ptr<Dataset> &open) { return open.get() == &dataset; });
}

} // namespace fry
