// PNG pictures: the worked two-column side drawn at 300 dpi and read back
// with cairo: rules, bands and text where the printer puts them.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/render.h"
#include "support/run.h"

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// parser that nothing frees (as in pcl2pdf).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// Grey level (0 black .. 255 white) of pixel (x, y) of an RGB24 picture.
int grey(cairo_surface_t* picture, int x, int y) {
  const unsigned char* row =
      cairo_image_surface_get_data(picture) + y * cairo_image_surface_get_stride(picture);
  uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  return static_cast<int>(((pixel >> 16 & 255) + (pixel >> 8 & 255) + (pixel & 255)) / 3);
}

}  // namespace

TEST(PclRenderPicture, WorkedSideAt300Dpi) {
  ScratchDir dir;
  std::string pcl =
      "\x1b"
      "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H"
      "\x1b&lE\x1b&aL\x1b*p155y0X\x1b*c1a2163bP\x1b*p155y0X\x1b*c1530a1bP"
      "\x1b*p2318y0X\x1b*c1530a1bP\x1b*p155y1530X\x1b*c1a2163bP"
      "\x1b*p2383y0X\x1b*c1530a1bP\x1b*p2318y0X\x1b*c1530a65b3g2P"
      "\x1b"
      "9\x1b&l5E\x1b&ar1L\r\xdb\xdb\xdb\r\n\f\x1b"
      "E";
  RenderOptions options;
  options.format = RenderFormat::Png;
  RenderResult result = renderPclBytes(pcl.data(), pcl.size(), dir.at("SIDE"), options);
  ASSERT_EQ(result.status, kRenderOk) << result.error;
  EXPECT_EQ(result.sides, 1);
  EXPECT_FALSE(dir.exists("SIDE-2.png"));
  cairo_surface_t* picture = cairo_image_surface_create_from_png(dir.at("SIDE-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(picture), 3300);
  EXPECT_EQ(cairo_image_surface_get_height(picture), 2550);
  // Frame: 60 dots of logical page offset, then the rules at their dots.
  EXPECT_LT(grey(picture, 60 + 700, 155), 50);
  EXPECT_GT(grey(picture, 60 + 700, 154), 250);
  EXPECT_GT(grey(picture, 60 + 700, 156), 250);
  EXPECT_LT(grey(picture, 60, 1000), 50);
  EXPECT_GT(grey(picture, 59, 1000), 250);
  EXPECT_LT(grey(picture, 60 + 1530, 1000), 50);
  EXPECT_LT(grey(picture, 60 + 700, 2318), 50);  // stays black under the band
  EXPECT_LT(grey(picture, 60 + 700, 2383), 50);
  // Band: shading level 3, 3.1 % ink, from y 2319 to 2382.
  EXPECT_NEAR(grey(picture, 60 + 700, 2350), 255 * (1 - 0.031), 3);
  EXPECT_GT(grey(picture, 60 + 700, 2385), 250);
  // Text: three full blocks (10U 0xDB) from x 78 on the first row, whose
  // baseline lies 5.75 lines of 5.2235/48 inch down.
  int baseline = static_cast<int>(5.75 * 5.2235 * 300 / 48);
  EXPECT_LT(grey(picture, 78 + 9, baseline - 10), 50);
  EXPECT_LT(grey(picture, 78 + 18 * 2 + 9, baseline - 10), 50);
  EXPECT_GT(grey(picture, 78 + 18 * 3 + 9, baseline - 10), 250);
  EXPECT_GT(grey(picture, 70, baseline - 10), 250);
  cairo_surface_destroy(picture);
  // Drawn in memory, the same picture to the byte.
  std::vector<std::string> pictures;
  std::string error;
  std::unique_ptr<PageSink> memory = makePngSinkInMemory(&pictures, 300, &error);
  ASSERT_NE(memory, nullptr) << error;
  PclInterpreter interpreter(memory.get());
  interpreter.feed(pcl.data(), pcl.size());
  ASSERT_TRUE(interpreter.finish()) << interpreter.error();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(pictures[0] == dir.read("SIDE-1.png"));
}
