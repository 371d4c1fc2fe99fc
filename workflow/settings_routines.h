#pragma once

namespace fry {

class Dataset;

// Window placement and the plot style table from the settings store (start-up), and back.
void LoadSettings(Dataset &dataset);
void SaveSettings(Dataset &dataset);

} // namespace fry
