// The desktop front end as a player starts it: the real `lajur` in a window
// of SDL's offscreen driver, a few frames long.
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/assets.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/gl/images.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

struct DesktopRun {
  int code = -1;
  std::string output;  // stdout and stderr
};

DesktopRun run_desktop(const std::string& environment, const std::string& args) {
  const std::string command = environment +
                              " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                              std::string(LAJUR_BINARY) + " " + args + " 2>&1";
  DesktopRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.output.append(buf, n);
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// One asset folder for everything: with LAJUR_ASSETS set, the pictures come
// from there too, not from the folder the build put its own in.
TEST(DesktopFrontEnd, PicturesComeFromTheAssetFolderLajurAssetsNames) {
  test::TempDir data, assets;  // an asset folder with no pictures in it
  const DesktopRun r = run_desktop("LAJUR_ASSETS=" + assets.str(), "--frames 3 --data-dir " + data.str());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find(assets.str() + "/art/sprites.ini: cannot read the picture manifest"), std::string::npos)
      << r.output;
}

TEST(DesktopFrontEnd, ABadRecordingMusicEndsTheRunBeforeAWindowOpens) {
  test::TempDir data;
  const DesktopRun r = run_desktop("", "--record flame --data-dir " + data.str());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("unknown music 'flame' for --record"), std::string::npos) << r.output;
}

// The window wears the game's icon, the one the desktop entry names; a
// missing icon leaves the window as it was.
TEST(DesktopFrontEnd, TheWindowHasTheGamesIcon) {
  const std::string icon = core::asset_dir() + "/icons/lajur-128.png";
  const gl::Image picture = gl::load_png(icon);
  ASSERT_FALSE(picture.empty()) << icon;
  EXPECT_EQ(picture.width, 128);
  EXPECT_EQ(picture.height, 128);
  desktop::Offscreen screen(64, 96, core::asset_dir() + "/art");
  ASSERT_TRUE(screen.ok()) << screen.error();
  EXPECT_TRUE(screen.window().set_icon(icon));
  EXPECT_FALSE(screen.window().set_icon(core::asset_dir() + "/icons/no_such_icon.png"));
}

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
