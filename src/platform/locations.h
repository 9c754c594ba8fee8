// Where things are on this computer: the running program, the folder for
// the user's settings and the folder for temporary files. All native paths
// without a trailing separator.
#pragma once

#include <string>

namespace cantoria::platform {

// The full path of the running program; empty when the system cannot say.
std::string executable_path();
// The folder under which programs keep their per-user settings (each in a
// folder of its own name).
std::string user_settings_folder();
std::string temp_folder();

}  // namespace cantoria::platform
