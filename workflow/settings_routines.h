#pragma once

namespace fry {

// Window placement and the plot style table from the settings store (start-up), and back.
void LoadSettings();
void SaveSettings();

} // namespace fry
