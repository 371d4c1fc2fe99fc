#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace fry::platform {

inline constexpr int kHelpContents = 3;
inline constexpr int kHelpOnHelp = 4;

// The program's help viewer: a window with a text browser that shows an HTML help file at
// its contents, or its own page on how to use it.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);
    void Open(const QString &helpFile, int command);
    [[nodiscard]] QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// Runs `command` on `helpFile` in the single shared viewer and returns at once.
HelpViewer *RunHelp(const QString &helpFile, int command);
// The shared viewer, if it was ever opened.
[[nodiscard]] HelpViewer *SharedHelpViewer();
void CloseHelpViewer();

} // namespace fry::platform
