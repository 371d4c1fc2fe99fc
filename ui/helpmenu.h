#pragma once

#include <array>

class QAction;
class QMainWindow;

namespace fry {

class Dataset;

// The Help menu both main windows carry: help contents, help on help, About.
void AddHelpMenu(const Dataset &dataset, QMainWindow *window, std::array<QAction *, 2> &contents,
                 QAction *&about);

} // namespace fry
