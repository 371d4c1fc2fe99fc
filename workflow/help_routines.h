#pragma once

#include <QString>

namespace fry {

void ShowAbout();
// Opens the help file at its contents (0) or as help on the viewer (1).
void OpenHelpFile(int index);
[[nodiscard]] QString HelpFilePath();

} // namespace fry
