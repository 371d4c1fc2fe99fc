/*
 * Shows HTML help in one window that the whole program shares. RunHelp creates the viewer on first
 * use, has it load the page, then sizes, shows and raises it; later calls reuse the same window. A
 * guarded pointer holds the viewer without owning it, so it reads as null before the first use and
 * after CloseHelpViewer, and the next RunHelp starts afresh.
 */
#include "platform/helpviewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace fry::platform {

namespace {

// QPointer turns null by itself when the widget is deleted, so the tests on it stay valid. Closing
// the window by its close box just hides it, and the viewer remains available.
QPointer<HelpViewer> &Viewer()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

// Built into the program, so this page needs no help file.
const char *const kHelpOnHelpPage = R"(<html><body>
<h2>Using the help viewer</h2>
<p>The viewer shows the program's help as linked pages.</p>
<ul>
<li>Click an underlined link to go to that topic.</li>
<li><b>Alt+Left</b> goes back to the page you came from, <b>Alt+Right</b> forward again.</li>
<li>Scroll with the mouse wheel, the scroll bar, or <b>Page Up</b> and <b>Page Down</b>.</li>
<li><b>Ctrl+F</b> is not needed: every topic is listed on the contents page at the top of the help.</li>
<li>Close the viewer with its close box; the program carries on.</li>
</ul>
<p>Choose <b>Help &gt; Tarnwick Help</b> in either window to open the contents.</p>
</body></html>)";

} // namespace

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Tarnwick Help"));
    // The viewer never keeps the program running once both main windows are gone.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenLinks(true);
    resize(620, 560);
}

void HelpViewer::Open(const QString &helpFile, int command)
{
    // Any other command shows the help file. The title is set on both paths because a reused
    // viewer may still carry the other one.
    if (command == kHelpOnHelp) {
        setWindowTitle(QStringLiteral("How to use help"));
        m_browser->setHtml(QString::fromUtf8(kHelpOnHelpPage));
        return;
    }
    setWindowTitle(QStringLiteral("Tarnwick Help"));
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Name and error text are escaped since they go into HTML. The two-argument arg() fills
        // both places in one pass, so a "%2" within the file name is not replaced.
        m_browser->setHtml(
            QStringLiteral("<html><body><h2>Help is not available</h2><p>The help file <b>%1</b> "
                           "could not be opened: %2.</p></body></html>")
                .arg(helpFile.toHtmlEscaped(), file.errorString().toHtmlEscaped()));
        return;
    }
    // setHtml() gives the browser no address for the page; the search path lets relative links and
    // pictures be found beside the help file, and must be set before the page loads.
    m_browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    m_browser->setHtml(QString::fromUtf8(file.readAll()));
    m_browser->scrollToAnchor(QStringLiteral("contents"));
}

namespace {

// The screen the user works on: the active window's, else the primary one.
QScreen *WorkScreen()
{
    if (QWidget *active = QApplication::activeWindow())
        if (QScreen *screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

// The viewer whole on the screen's available area, its frame included: cut to the area and
// moved into it where it reaches out of it.
void KeepOnScreen(QWidget *viewer, const QRect &area)
{
    const QRect frame = viewer->frameGeometry();
    const QSize margins = frame.size() - viewer->size();
    // The frame's margins come off the area first, as resize() sets the size without the frame.
    const QSize fits = viewer->size().boundedTo(area.size() - margins);
    if (fits != viewer->size())
        viewer->resize(fits);
    const QRect placed = viewer->frameGeometry();
    // right() is left + width - 1, hence the + 1: on an area 1920 wide from 0, a frame of 620 may
    // start at 1300 at most. The inner max keeps the upper bound from falling below the lower,
    // which std::clamp requires.
    const int x = std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1));
    const int y = std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1));
    if (x != placed.left() || y != placed.top())
        viewer->move(x, y);
}

} // namespace

HelpViewer *RunHelp(const QString &helpFile, int command)
{
    const bool created = !Viewer();
    if (created)
        Viewer() = new HelpViewer();
    Viewer()->Open(helpFile, command);
    const QScreen *screen = WorkScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // An area of 1920 by 1080 gives 900 by 864: 1152 is capped at 900. A reused viewer keeps the
    // size the user gave it.
    if (created && area.isValid()) {
        // Opened first: a readable page in the middle of the screen.
        Viewer()->resize(QSize(std::min(area.width() * 6 / 10, 900), area.height() * 8 / 10).boundedTo(area.size()));
        Viewer()->move(area.center() - QPoint(Viewer()->width() / 2, Viewer()->height() / 2));
    }
    Viewer()->show();
    // Done after show(), because frameGeometry() includes no window frame before that.
    if (area.isValid())
        KeepOnScreen(Viewer(), area);
    Viewer()->raise();
    return Viewer();
}

HelpViewer *SharedHelpViewer()
{
    return Viewer();
}

void CloseHelpViewer()
{
    // Deleting a null pointer does nothing, so this may be called with no viewer open. Pointers
    // handed out earlier by RunHelp become invalid.
    delete Viewer();
}

} // namespace fry::platform
