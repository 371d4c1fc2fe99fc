#pragma once

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "core/document/session.h"
#include "core/output/figure.h"
#include "workflow/analysisrunner.h"

#include <QString>
#include <QUndoGroup>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

namespace fry {

namespace platform {
class Dialogs;
}

class DataView;
class FryView;
class PreferencesView;
class Workspace;

// The windows the routines drive for one dataset. The data window exists from the dataset's
// opening; the Fry plot window and the preferences dialog are made when first needed.
struct ProgramViews {
    // Everything that waits for a person; the program was started with it and it outlives the
    // windows.
    platform::Dialogs *dialogs = nullptr;
    DataView *data = nullptr;
    std::function<FryView *()> makeFry;
    std::function<PreferencesView *()> makePreferences;
};

// One dataset open in a workspace: the document with its own history of edits, the picture
// shown behind its points, the file it came from, and the windows that show it. The session
// and the analysis runner are the workspace's, shared by its datasets.
class Dataset
{
public:
    explicit Dataset(Workspace &owner);
    ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    Workspace &workspace;
    Session &session;
    AnalysisRunner &runner;

    Document document;
    // The document's edits; its clean state is the saved state.
    QUndoStack history;
    // The histories the windows' Edit menus act on: `history`, or while a tool with a history
    // of its own is in use (the review of detected grains), that one's.
    QUndoGroup editHistories;
    PictureState picture;
    // The hand ellipse shows on the Fry plot (undone with the document's edits).
    bool ellipseShown = false;

    // The file the dataset was read from or last saved to (empty: none yet), and whether that
    // file held lines that were not read, so that saving over it would lose them.
    QString path;
    bool fileIncomplete = false;
    // Each move of the history; a question about the changes answered at the session's end
    // holds only while it stays the same.
    quint64 historyGeneration = 0;
    quint64 answeredGeneration = ~quint64(0);
    // The picture is being brought in line with the document's photograph (a change it makes
    // must not start the same again).
    bool followingPhotograph = false;

    void SetViews(ProgramViews views);
    // Forgets the windows (they have been destroyed).
    void ClearViews();
    // The dialogs the program was started with.
    [[nodiscard]] platform::Dialogs &Dialogs() const { return *m_views.dialogs; }
    [[nodiscard]] DataView *DataWindow() const { return m_views.data; }
    // The Fry plot window, or null before it is made.
    [[nodiscard]] FryView *FryWindow() const { return m_fry; }
    // Makes the Fry plot window (running its load handler) if it does not exist yet.
    FryView *EnsureFryPlotWindow();
    // The preferences dialog, made on first use.
    [[nodiscard]] PreferencesView *PreferencesWindow();
    // The preferences dialog if it has been made.
    [[nodiscard]] PreferencesView *PreferencesWindowIfMade() const { return m_preferences; }

private:
    ProgramViews m_views;
    FryView *m_fry = nullptr;
    PreferencesView *m_preferences = nullptr;
};

// What a user chose last in the figure dialogs during this run, offered again next time.
struct FigureChoices {
    FigureOptions plot;          // the Fry and data plots' Export Figure and Print Figure
    FigureOptions methodsFigure; // the methods picture
    FigureOptions rfPhi;         // the Rf/phi view
    FigureOptions sample;        // the sample window's plots
};

// The program's state: the open datasets, the session and the runner of long analyses. The
// program makes one at its start and passes what each routine and window uses explicitly;
// several may live in one process (tests) without touching each other. Shared between them
// by design: the per-user settings store and what it holds (the recent-file lists).
class Workspace
{
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    Session session;
    AnalysisRunner runner;

    // Opens a new, empty dataset; it lives until closed or until the workspace ends.
    Dataset &OpenDataset();
    // Closes a dataset; the jobs made from its points end with it.
    void CloseDataset(Dataset &dataset);
    [[nodiscard]] const std::vector<std::unique_ptr<Dataset>> &Datasets() const { return m_datasets; }

    // "&Quit" has ended the program.
    bool ended = false;
    // The name last chosen in any Open or Save dialog; offered again next time.
    QString dialogFileName;
    // The name last proposed for an export.
    QString exportFileName;
    FigureChoices figureChoices;
    // The settings could not be written, and the terminal has been told so once.
    bool toldSettingsNotSaved = false;

private:
    std::vector<std::unique_ptr<Dataset>> m_datasets;
};

} // namespace fry
