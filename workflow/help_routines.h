#pragma once

#include <QString>

namespace fry {

class Dataset;

void ShowAbout(const Dataset &dataset);
// Opens the help file at its contents (0) or as help on the viewer (1).
void OpenHelpFile(int index);
// The help file found beside the program or in its installed data folder.
[[nodiscard]] QString HelpFilePath();
// Prints the help file's path on standard output and returns 0, or names the places looked in
// on standard error and returns 1.
[[nodiscard]] int PrintHelpFileLocation();

} // namespace fry
