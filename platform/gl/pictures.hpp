// The picture manifest (sprites.ini of the art build): each picture's file,
// its frame size in units of the space it is drawn in, its frame count, its
// origin and whether it tiles. Texture slot n of boxes and floors is the
// picture "tex<n>". Free of GL, so tests can read it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace lajur::gl {

struct Picture {
  std::string file;
  double width = 0, height = 0;  // one frame
  int frames = 1;
  double origin_x = 0, origin_y = 0;
  bool texture = false;  // space=texture: wrapped and mipmapped
};

class PictureBook {
 public:
  // Reads the manifest; false, with the reasons in *problems, when it cannot
  // be read or a section is unusable (the good sections stay).
  bool load(const std::string& sprites_ini_path, std::string* problems);
  bool load_text(std::string_view sprites_ini, std::string* problems);

  const Picture* find(std::string_view name) const;
  const std::map<std::string, Picture, std::less<>>& all() const { return pictures_; }

 private:
  std::map<std::string, Picture, std::less<>> pictures_;
};

// The picture of texture slot n of the Box and Floor commands.
std::string texture_slot_picture(int slot);

}  // namespace lajur::gl
