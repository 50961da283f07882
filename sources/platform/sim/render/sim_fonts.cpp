// Font registration and text measurement of the simulated process, on fontconfig and pango.
#include "platform/sim/render/sim_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>
#include <vector>

namespace moxel::sim {
namespace {

constexpr std::string_view kLogPrefix = "[MoxelCursor] ";
// The folder of the application's resources that holds its fonts.
constexpr std::string_view kFontsFolder = "fonts";
constexpr std::string_view kSystemStandIn = "DejaVu Sans";
// Caches of measured text start again past this many entries; a window measures a few dozen.
constexpr std::size_t kMeasureCacheLimit = 4096;

PangoWeight pangoWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin:
      return PANGO_WEIGHT_THIN;
    case FontWeight::light:
      return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
      return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
      return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
      return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black:
      return PANGO_WEIGHT_HEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

PangoEllipsizeMode ellipsizeMode(TextTruncation truncation) {
  switch (truncation) {
    case TextTruncation::tail:
      return PANGO_ELLIPSIZE_END;
    case TextTruncation::middle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case TextTruncation::head:
      return PANGO_ELLIPSIZE_START;
  }
  return PANGO_ELLIPSIZE_END;
}

int pangoUnits(double points) {
  return int(points * PANGO_SCALE);
}

// The family fontconfig picks for a generic name such as "sans-serif".
std::string matchFamily(FcConfig* config, const char* generic) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string family = generic;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    family = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// The PostScript names of the faces this configuration has in `family`.
std::set<std::string> faceNames(FcConfig* config, std::string_view family) {
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  std::set<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* face = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &face) == FcResultMatch) {
      names.insert(reinterpret_cast<const char*>(face));
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return names;
}

}  // namespace

SimFonts::SimFonts() : config_(FcInitLoadConfigAndFonts()) {
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  // The font map takes its own reference to the configuration.
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
  // The system font's stand-in: Debian's DejaVu Sans when the machine has it, so text looks
  // the same on every machine set up by tools/packages.sh, else whatever sans-serif is.
  systemFamily_ =
      hasFamily(kSystemStandIn) ? std::string(kSystemStandIn) : matchFamily(config_, "sans-serif");
  interfaceFamily_ = hasFamily(kInterfaceFamily) ? std::string(kInterfaceFamily) : systemFamily_;
  // Debian's DejaVu Sans Mono, or whatever the machine calls monospace.
  monospacedFamily_ = matchFamily(config_, "monospace");
}

SimFonts::~SimFonts() {
  // A font map lets go of its configuration only when given another, not when it ends; without
  // this every process would leave its whole font list behind.
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), nullptr);
  g_object_unref(fontMap_);
  FcConfigDestroy(config_);
}

std::string SimFonts::registerBundledFonts(const std::filesystem::path& resourcesFolder,
                                           SystemLog& log) {
  const std::filesystem::path folder = resourcesFolder / kFontsFolder;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".ttf" && it->is_regular_file(error)) files.push_back(it->path());
  }
  // Registration order decides which file wins when two carry the same face.
  std::sort(files.begin(), files.end());

  bool added = false;
  for (const auto& file : files) {
    if (registered_.contains(file)) continue;
    if (FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file.c_str()))) {
      registered_.insert(file);
      added = true;
    }
  }
  if (added) {
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
    familyKnown_.clear();
    ++generation_;
  }

  const auto faces = faceNames(config_, kInterfaceFamily);
  if (faces.empty()) {
    interfaceFamily_ = systemFamily_;
    log.write(std::string(kLogPrefix) + "fonts: no " + std::string(kInterfaceFamily) +
              " faces in " + folder.string() + "; " + interfaceFamily_ + " stands in");
    return interfaceFamily_;
  }
  interfaceFamily_ = std::string(kInterfaceFamily);
  std::string missing;
  for (const auto face : kInterfaceFaces) {
    if (faces.contains(std::string(face))) continue;
    if (!missing.empty()) missing += ", ";
    missing += face;
  }
  if (!missing.empty()) {
    log.write(std::string(kLogPrefix) + "fonts: " + missing + " missing in " + folder.string() +
              "; the nearest " + interfaceFamily_ + " face stands in");
  }
  return interfaceFamily_;
}

bool SimFonts::hasFamily(std::string_view family) const {
  if (auto found = familyKnown_.find(family); found != familyKnown_.end()) return found->second;
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config_, pattern, objects);
  const bool known = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  familyKnown_.emplace(name, known);
  return known;
}

std::string SimFonts::resolveFamily(std::string_view requested) const {
  if (requested.empty()) return systemFamily_;
  if (requested == kInterfaceFamily) return interfaceFamily_;
  return hasFamily(requested) ? std::string(requested) : systemFamily_;
}

void SimFonts::configureLayout(PangoLayout* layout, std::string_view text, const TextStyle& style,
                               std::optional<double> width) const {
  PangoFontDescription* description = pango_font_description_new();
  const std::string family =
      style.font.monospaced ? monospacedFamily_ : resolveFamily(style.font.family);
  pango_font_description_set_family(description, family.c_str());
  pango_font_description_set_weight(description, pangoWeight(style.font.weight));
  // Absolute size: one unit of our contexts is one point, whatever the resolution.
  pango_font_description_set_absolute_size(description, style.font.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);

  pango_layout_set_text(layout, text.data(), int(text.size()));
  const bool tracked = style.tracking != 0 && std::isfinite(style.tracking);
  if (style.font.monospacedDigits || tracked) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (style.font.monospacedDigits) {
      pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
    }
    if (tracked) {
      pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(pangoUnits(style.tracking)));
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  } else {
    pango_layout_set_attributes(layout, nullptr);
  }
  pango_layout_set_spacing(layout, pangoUnits(style.lineSpacing));
  switch (style.alignment) {
    case TextAlignment::leading:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
    case TextAlignment::center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::trailing:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
  }

  if (width) {
    pango_layout_set_width(layout, std::max(0, pangoUnits(*width)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(layout, -1);
  }
  if (width && style.lineLimit) {
    pango_layout_set_ellipsize(layout, ellipsizeMode(style.truncation));
    // A negative height counts lines.
    pango_layout_set_height(layout, -std::max(1, *style.lineLimit));
  } else {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
  }
}

PangoContext* SimFonts::makeContext() const {
  PangoContext* context = pango_font_map_create_context(fontMap_);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_language(context, pango_language_from_string("en-us"));
  return context;
}

SimTextMeasurer::SimTextMeasurer(const SimFonts& fonts)
    : fonts_(fonts),
      context_(fonts.makeContext()),
      layout_(pango_layout_new(context_)),
      generation_(fonts.generation()) {}

SimTextMeasurer::~SimTextMeasurer() {
  g_object_unref(layout_);
  g_object_unref(context_);
}

std::size_t SimTextMeasurer::KeyHash::operator()(const Key& key) const {
  std::size_t seed = std::hash<std::string>()(key.text);
  const auto mix = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  mix(std::hash<std::string>()(key.style.font.family));
  mix(std::hash<double>()(key.style.font.size));
  mix(std::size_t(key.style.font.weight));
  mix(std::hash<double>()(key.maxWidth.value_or(-1)));
  return seed;
}

Size SimTextMeasurer::measure(std::string_view text, const TextStyle& style,
                              std::optional<double> maxWidth) {
  if (fonts_.generation() != generation_) {
    cache_.clear();
    pango_layout_context_changed(layout_);
    generation_ = fonts_.generation();
  }
  Key key{std::string(text), style, maxWidth};
  if (auto found = cache_.find(key); found != cache_.end()) return found->second;

  fonts_.configureLayout(layout_, text, style, maxWidth);
  PangoRectangle logical{};
  pango_layout_get_extents(layout_, nullptr, &logical);
  Size size{double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
  // Cut text takes all the width it was offered, so drawing it at that width cuts it alike.
  if (maxWidth && pango_layout_is_ellipsized(layout_)) size.width = *maxWidth;

  if (cache_.size() >= kMeasureCacheLimit) cache_.clear();
  cache_.emplace(std::move(key), size);
  return size;
}

}  // namespace moxel::sim

// Fontconfig loses a few hundred bytes in its configuration-file parser once per process, when
// pango first loads the machine's configuration on a thread of its own. The library is built
// without frame pointers, so LeakSanitizer's stacks of that leak name only the library; it is
// told to forgive allocations made there, so that test programs that draw text can run under
// it. Every fontconfig object this file makes is released (a full-unwind run shows no other
// leak), and leaks anywhere else are still reported.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the sanitizer's hook
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
