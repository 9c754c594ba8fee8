#include "platform/file_paths.h"

#include <algorithm>

#include "platform/filesystem.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"

namespace cantoria {
namespace {

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (text::to_upper_1252(a[i]) != text::to_upper_1252(b[i])) return false;
  return true;
}

std::string join(const std::string& base, std::string_view component) {
  if (base.empty()) return std::string(component);
  if (base.back() == '/') return base + std::string(component);
  return base + "/" + std::string(component);
}

// The entry of `dir` whose name equals `component` without regard to case;
// empty when there is none. The first in byte order wins, so the answer is
// the same on every run.
std::string find_ignoring_case(const std::string& dir, std::string_view component) {
  const std::string wanted = native_name_to_script(component);
  std::string best;
  for (const platform::DirEntry& e : platform::list_directory(dir)) {
    const std::string& name = e.name;
    if (same_name_ignoring_case(native_name_to_script(name), wanted) && (best.empty() || name < best))
      best = name;
  }
  return best;
}

bool is_drive_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string native_name_to_script(std::string_view utf8_name) {
  return utf8_to_readable_cp1252(utf8_name);
}

std::string script_name_to_native(std::string_view cp1252_name) {
  std::string out = cp1252_to_utf8(cp1252_name);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out == "~" || out.starts_with("~/")) out = platform::home_folder() + out.substr(1);
  return out;
}

std::string to_native_path(std::string_view windows_path, DriveRootLookup drive_root, void* context) {
  if (windows_path.empty()) return {};
  std::string base;
  std::string_view rest = windows_path;
  if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
    if (drive_root) base = drive_root(context, rest[0]);
#ifdef _WIN32
    // Windows has the drive itself.
    if (base.empty()) base = std::string{rest[0], ':', '/'};
#else
    if (base.empty()) base = platform::home_folder();
#endif
    rest.remove_prefix(2);
  } else if (rest.front() == '\\' || rest.front() == '/') {
    base = "/";
  }
  // From here on the path is walked component by component; a component
  // that exists as written is taken as it is (the fast path).
  bool resolving = true;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view raw = rest.substr(pos, end - pos);
    pos = end + 1;
    if (raw.empty() || raw == ".") continue;
    const std::string component = script_name_to_native(raw);
    std::string next = join(base, component);
    if (resolving && raw != ".." && !platform::path_exists(next)) {
      const std::string found = find_ignoring_case(base, component);
      if (!found.empty()) {
        next = join(base, found);
      } else {
        resolving = false;  // nothing below a missing folder can exist
      }
    }
    base = std::move(next);
  }
  return base.empty() ? std::string(".") : base;
}

// "*" matches any run of characters, "?" any one character. Greedy with one
// back-tracking point, so long names cannot make it slow.
bool match_name_pattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || text::to_upper_1252(pattern[p]) == text::to_upper_1252(name[n]))) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> list_matching_entries(std::string_view windows_pattern, bool directories,
                                               DriveRootLookup drive_root, void* context) {
  std::vector<std::string> found;
  const size_t cut = windows_pattern.find_last_of("\\/");
  std::string_view folder, pattern = windows_pattern;
  if (cut != std::string_view::npos) {
    folder = windows_pattern.substr(0, cut + 1);
    pattern = windows_pattern.substr(cut + 1);
  } else if (windows_pattern.size() >= 2 && windows_pattern[1] == ':' &&
             is_drive_letter(windows_pattern[0])) {
    folder = windows_pattern.substr(0, 2);
    pattern = windows_pattern.substr(2);
  }
  if (pattern.empty()) return found;
  const std::string native_dir =
      folder.empty() ? std::string(".") : to_native_path(folder, drive_root, context);
  const platform::FileKind wanted = directories ? platform::FileKind::directory : platform::FileKind::file;
  for (const platform::DirEntry& e : platform::list_directory(native_dir)) {
    if (e.name.empty() || e.name.front() == '.') continue;  // hidden
    const std::string name = native_name_to_script(e.name);
    if (e.kind == wanted && match_name_pattern(pattern, name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    const std::string fa = text::upper_1252(a), fb = text::upper_1252(b);
    return fa != fb ? fa < fb : a < b;
  });
  return found;
}

}  // namespace cantoria
