// Writes the program's icon (the window icon's design) as PNG files of the freedesktop icon
// theme layout: icon_png <out-dir> <size>... makes <out-dir>/<size>x<size>/apps/nymra.png.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "context/window_icon.hpp"

// Finishes each size before parsing the next, so a bad size or a failed save ends the run with the
// earlier PNGs already on disk.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icon_png <out-dir> <size>...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // atoi gives 0 for text that does not start with a number, so the lower bound rejects that
    // too, while "48px" passes as 48.
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "icon_png: bad size %s\n", argv[i]);
      return 2;
    }
    nymra::WindowIcon icon = nymra::draw_icon(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::filesystem::create_directories(folder);
    // The pixbuf borrows the pixels without copying and, with no destroy callback, never frees
    // them, so icon must outlive it. Rows are packed RGBA: a width of 48 gives a stride of 192
    // bytes.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                 icon.height, icon.width * 4, nullptr, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, (folder / "nymra.png").c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      std::fprintf(stderr, "icon_png: %s\n", error ? error->message : "cannot write the PNG file");
      if (error) g_error_free(error);
      return 1;
    }
  }
  return 0;
}
