// Pictures on the console window: JPEG files turned into the BMP files the
// console's overlay loads.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct ConsoleRuntime;

// Decodes the JPEG file and writes it as a 24-bit BMP (file header, 40-byte
// information header, rows bottom-up padded to four bytes). Both paths
// native. False, and no target left behind, when the source cannot be read
// or the target written.
bool jpeg_to_bmp(const std::string& source, const std::string& target);

// IMAGEM with a file: the old picture goes; a BMP file, or a JPEG file
// converted through a private temporary BMP that is removed afterwards,
// becomes the picture at (x, y). False when it could not be shown.
bool show_picture_file(ConsoleRuntime& rt, std::string_view windows_path, int x, int y);

}  // namespace cantoria
