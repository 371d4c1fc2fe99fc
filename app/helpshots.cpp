// Makes the help's pictures from the real windows at build time: the data window with a
// photograph of known strain and its detected grains, the Fry plot window, detection under
// review, the strain methods' table and picture, the Rf/phi plot and the preferences. Runs on the offscreen
// platform with its own settings, answers no dialog, and fails when a picture is not made.
//
//   tarnwick-helpshots OUTPUT_FOLDER

#include "core/detect/syntheticphoto.h"
#include "ui/methodsdock.h"
#include "ui/program.h"
#include "ui/frmfrydata.h"
#include "ui/frmfryplot.h"
#include "workflow/analysisrunner.h"
#include "workflow/picture_routines.h"
#include "workflow/preferences_routines.h"
#include "workflow/workspace.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace fry;

namespace {

// Takes events until `done` holds or `ms` have passed; whether it held.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return true;
}

bool Save(QWidget *widget, const QDir &folder, const char *name)
{
    const QString path = folder.filePath(QLatin1String(name));
    if (!widget || !widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "tarnwick-helpshots: could not make %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Every dialog that would wait for a person is cancelled at once, and the beep is silent: the
// pictures are taken with no one there.
class NobodyThere final : public platform::Dialogs
{
public:
    std::optional<QString> ChooseOpenPath(QWidget *, const QString &, int) override { return std::nullopt; }
    std::optional<QString> ChooseSavePath(QWidget *, const QString &, int, const QStringList &) override
    {
        return std::nullopt;
    }
    std::optional<platform::SaveAsChoice> ChooseSaveAs(QWidget *, const QString &, int, const QStringList &) override
    {
        return std::nullopt;
    }
    std::optional<int32_t> ChooseColour(QWidget *, int32_t) override { return std::nullopt; }
    void ShowMessage(QWidget *, const QString &, const QString &, platform::MessageIcon) override {}
    platform::SaveChoice AskSaveChanges(QWidget *, const QString &, const QString &) override
    {
        return platform::SaveChoice::Cancel;
    }
    bool AskYesNo(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    void Beep() override {}
    bool RunModal(QDialog &) override { return false; }
    platform::PrinterChoice ChoosePrinter(QWidget *, QPrinter &) override { return platform::PrinterChoice::Cancelled; }
};

template <typename T> T *Child(QObject *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-helpshots OUTPUT_FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tarnwick-helpshots: cannot make %s\n", argv[1]);
        return 1;
    }
    // Settings of its own, and no dialog that waits for a person.
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QStandardPaths::setTestModeEnabled(true);
    NobodyThere dialogs;

    Workspace workspace;
    std::unique_ptr<ProgramWindows> windows = StartProgram(workspace, dialogs);
    Dataset &dataset = *windows->First().dataset;
    frmFryData *data = windows->First().data;
    frmFryPlot *plot = windows->First().plot;
    data->move(0, 0);
    data->resize(820, 640);
    plot->move(840, 0);
    plot->resize(560, 640);

    // A photograph of known strain (R 2, long axis 30 degrees), made by the project's generator.
    SyntheticPhotoOptions options;
    options.width = 900;
    options.height = 640;
    options.grains = 220;
    options.radius = 13;
    options.strainRatio = 2;
    options.strainAngle = 30 * 3.14159265358979323846 / 180;
    options.seed = 11;
    const SyntheticPhoto photo = MakeSyntheticPhoto(options);
    QTemporaryDir work;
    const QString photoPath = work.filePath(QStringLiteral("oolite.png"));
    if (!photo.image.save(photoPath, "PNG") || !LoadPhotograph(dataset, photoPath)) {
        std::fprintf(stderr, "tarnwick-helpshots: the photograph could not be loaded\n");
        return 1;
    }

    bool ok = true;
    // Detection under review.
    if (QAction *detect = Child<QAction>(data, "mnuDataDetectGrains"))
        detect->trigger();
    auto *dialog = Child<QDialog>(data, "frmDetectGrains");
    auto *count = Child<QLabel>(dialog, "lblGrainCount");
    if (!dialog || !count ||
        !WaitFor(
            [&dataset, count] {
                return !dataset.runner.IsRunning() && count->text().contains(QStringLiteral("found"));
            },
            60000)) {
        std::fprintf(stderr, "tarnwick-helpshots: the detection did not end\n");
        return 1;
    }
    ok = Save(data, folder, "help-detect-review.png") && ok;
    ok = Save(dialog, folder, "help-detect-dialog.png") && ok;
    if (auto *accept = Child<QPushButton>(dialog, "cmdAcceptAll"))
        accept->click();
    dialog->close();
    WaitFor([plot] { return !plot->RebuildPending(); }, 10000);

    // The strain methods, computed.
    if (QAction *compare = Child<QAction>(plot, "mnuOptionsCompareMethods"))
        compare->trigger();
    auto *dock = plot->findChild<MethodsDock *>();
    if (!dock) {
        std::fprintf(stderr, "tarnwick-helpshots: no methods table\n");
        return 1;
    }
    auto *resamples = Child<QSpinBox>(dock, "spnMethodsResamples");
    auto *compute = Child<QPushButton>(dock, "cmdComputeMethods");
    if (!resamples || !compute) {
        std::fprintf(stderr, "tarnwick-helpshots: no methods controls\n");
        return 1;
    }
    resamples->setValue(100);
    compute->click();
    if (!WaitFor([dock] { return !dock->Running(); }, 120000)) {
        std::fprintf(stderr, "tarnwick-helpshots: the methods did not end\n");
        return 1;
    }
    ok = Save(dock, folder, "help-methods.png") && ok;
    ok = Save(Child<QWidget>(dock, "picMethods"), folder, "help-methods-picture.png") && ok;
    dock->hide();

    ok = Save(data, folder, "help-data-window.png") && ok;
    ok = Save(plot, folder, "help-fry-window.png") && ok;

    // The Rf/phi plot of the grains.
    if (QAction *rfphi = Child<QAction>(plot, "mnuOptionsRfPhi"))
        rfphi->trigger();
    QWidget *rfphiWindow = nullptr;
    WaitFor(
        [&dataset, &rfphiWindow] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmRfPhi") && w->isVisible())
                    rfphiWindow = w;
            return rfphiWindow != nullptr && !dataset.runner.IsRunning();
        },
        60000);
    ok = Save(rfphiWindow, folder, "help-rfphi.png") && ok;

    // The preferences dialog is modal: taken and closed from the event loop it runs, and
    // closed all the same if it never shows.
    bool preferencesTaken = false;
    int tries = 0;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            QCoreApplication::processEvents();
            preferencesTaken = Save(modal, folder, "help-preferences.png");
            modal->hide();
            poll.stop();
        } else if (++tries > 200) {
            poll.stop();
            if (modal)
                modal->hide();
        }
    });
    poll.start();
    EditPreferences(dataset);
    poll.stop();
    ok = preferencesTaken && ok;
    if (!preferencesTaken)
        std::fprintf(stderr, "tarnwick-helpshots: the preferences dialog did not show\n");

    windows.reset();
    return ok ? 0 : 1;
}
