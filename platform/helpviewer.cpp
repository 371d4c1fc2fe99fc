/*
 * Shows help pages in one shared top-level window that is built on first use. RunHelp creates the
 * window if none exists, loads the page through HelpViewer::Open, then shows and raises it. The
 * shared pointer is a QPointer, so it turns null by itself when the window is destroyed, and the
 * next RunHelp builds a new one.
 */
#include "platform/helpviewer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace fry::platform {

namespace {

QPointer<HelpViewer> &Viewer()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

const char *kHelpOnHelpPage = R"(<html><body>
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
    // Cleared first, so shownFile() stays empty for the built-in page and after a failed open.
    m_file.clear();
    if (command == kHelpOnHelp) {
        setWindowTitle(QStringLiteral("How to use help"));
        m_browser->setHtml(QString::fromUtf8(kHelpOnHelpPage));
        return;
    }
    setWindowTitle(QStringLiteral("Tarnwick Help"));
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Path and error text are escaped because they land inside HTML. The two-argument arg()
        // fills both places in one pass, so a "%2" within the path is left as it is.
        m_browser->setHtml(
            QStringLiteral("<html><body><h2>Help is not available</h2><p>The help file <b>%1</b> "
                           "could not be opened: %2.</p></body></html>")
                .arg(helpFile.toHtmlEscaped(), file.errorString().toHtmlEscaped()));
        return;
    }
    m_file = helpFile;
    // Set before the HTML, so that relative links and images resolve against the help file's own
    // folder.
    m_browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    m_browser->setHtml(QString::fromUtf8(file.readAll()));
    m_browser->scrollToAnchor(QStringLiteral("contents"));
}

HelpViewer *RunHelp(const QString &helpFile, int command)
{
    if (!Viewer())
        Viewer() = new HelpViewer();
    Viewer()->Open(helpFile, command);
    Viewer()->show();
    Viewer()->raise();
    return Viewer();
}

HelpViewer *SharedHelpViewer()
{
    return Viewer();
}

void CloseHelpViewer()
{
    // The viewer has no parent to delete it. Deleting null does nothing, so a second call is
    // harmless.
    delete Viewer();
}

} // namespace fry::platform
