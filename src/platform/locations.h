// Where things are on this computer: the running program, the folder for
// the user's settings and the folder for temporary files. All native paths
// without a trailing separator.
#pragma once

#include <string>
#include <string_view>

namespace cantoria::platform {

// The full path of the running program; empty when the system cannot say.
std::string executable_path();
// The folder under which programs keep their per-user settings (each in a
// folder of its own name).
std::string user_settings_folder();
std::string temp_folder();

enum class RegistryRoot { current_user, local_machine };
// A plain-string (REG_SZ) value of the system's registry, named by its key
// path and value name joined by a backslash ("Software\\x\\Nome"; an
// empty name after the last backslash is the key's default value). The data
// comes back in UTF-8 without its ending zero. False when the text has no
// backslash, the key or value cannot be read or is of another type; always
// false where the system has no registry.
bool read_registry_string(RegistryRoot root, std::string_view key_and_value, std::string& value);

}  // namespace cantoria::platform
