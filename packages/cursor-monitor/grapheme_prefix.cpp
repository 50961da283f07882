// Extended grapheme cluster boundaries, close to the standard Unicode segmentation rules:
// Hangul syllables, combining and spacing marks, prepended marks, regional-indicator pairs and
// emoji joined by zero-width joiners stay whole. The property table was derived from the
// Unicode character database (general categories plus the grapheme-extend, prepended
// concatenation mark and extended-pictographic lists); code points it omits are ordinary.
#include "cursor-monitor/grapheme_prefix.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace moxel {
namespace {

enum class B : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
  kExtendedPictographic,
};

struct Range {
  char32_t first;
  char32_t last;
  B property;
};

// clang-format off
constexpr Range kRanges[] = {
{0x0, 0x9, B::kControl},
{0xB, 0xC, B::kControl},
{0xE, 0x1F, B::kControl},
{0x7F, 0x9F, B::kControl},
{0xA9, 0xA9, B::kExtendedPictographic},
{0xAD, 0xAD, B::kControl},
{0xAE, 0xAE, B::kExtendedPictographic},
{0x300, 0x36F, B::kExtend},
{0x483, 0x489, B::kExtend},
{0x591, 0x5BD, B::kExtend},
{0x5BF, 0x5BF, B::kExtend},
{0x5C1, 0x5C2, B::kExtend},
{0x5C4, 0x5C5, B::kExtend},
{0x5C7, 0x5C7, B::kExtend},
{0x600, 0x605, B::kPrepend},
{0x610, 0x61A, B::kExtend},
{0x61C, 0x61C, B::kControl},
{0x64B, 0x65F, B::kExtend},
{0x670, 0x670, B::kExtend},
{0x6D6, 0x6DC, B::kExtend},
{0x6DD, 0x6DD, B::kPrepend},
{0x6DF, 0x6E4, B::kExtend},
{0x6E7, 0x6E8, B::kExtend},
{0x6EA, 0x6ED, B::kExtend},
{0x70F, 0x70F, B::kPrepend},
{0x711, 0x711, B::kExtend},
{0x730, 0x74A, B::kExtend},
{0x7A6, 0x7B0, B::kExtend},
{0x7EB, 0x7F3, B::kExtend},
{0x7FD, 0x7FD, B::kExtend},
{0x816, 0x819, B::kExtend},
{0x81B, 0x823, B::kExtend},
{0x825, 0x827, B::kExtend},
{0x829, 0x82D, B::kExtend},
{0x859, 0x85B, B::kExtend},
{0x890, 0x891, B::kPrepend},
{0x898, 0x89F, B::kExtend},
{0x8CA, 0x8E1, B::kExtend},
{0x8E2, 0x8E2, B::kPrepend},
{0x8E3, 0x902, B::kExtend},
{0x903, 0x903, B::kSpacingMark},
{0x93A, 0x93A, B::kExtend},
{0x93B, 0x93B, B::kSpacingMark},
{0x93C, 0x93C, B::kExtend},
{0x93E, 0x940, B::kSpacingMark},
{0x941, 0x948, B::kExtend},
{0x949, 0x94C, B::kSpacingMark},
{0x94D, 0x94D, B::kExtend},
{0x94E, 0x94F, B::kSpacingMark},
{0x951, 0x957, B::kExtend},
{0x962, 0x963, B::kExtend},
{0x981, 0x981, B::kExtend},
{0x982, 0x983, B::kSpacingMark},
{0x9BC, 0x9BC, B::kExtend},
{0x9BE, 0x9BE, B::kExtend},
{0x9BF, 0x9C0, B::kSpacingMark},
{0x9C1, 0x9C4, B::kExtend},
{0x9C7, 0x9C8, B::kSpacingMark},
{0x9CB, 0x9CC, B::kSpacingMark},
{0x9CD, 0x9CD, B::kExtend},
{0x9D7, 0x9D7, B::kExtend},
{0x9E2, 0x9E3, B::kExtend},
{0x9FE, 0x9FE, B::kExtend},
{0xA01, 0xA02, B::kExtend},
{0xA03, 0xA03, B::kSpacingMark},
{0xA3C, 0xA3C, B::kExtend},
{0xA3E, 0xA40, B::kSpacingMark},
{0xA41, 0xA42, B::kExtend},
{0xA47, 0xA48, B::kExtend},
{0xA4B, 0xA4D, B::kExtend},
{0xA51, 0xA51, B::kExtend},
{0xA70, 0xA71, B::kExtend},
{0xA75, 0xA75, B::kExtend},
{0xA81, 0xA82, B::kExtend},
{0xA83, 0xA83, B::kSpacingMark},
{0xABC, 0xABC, B::kExtend},
{0xABE, 0xAC0, B::kSpacingMark},
{0xAC1, 0xAC5, B::kExtend},
{0xAC7, 0xAC8, B::kExtend},
{0xAC9, 0xAC9, B::kSpacingMark},
{0xACB, 0xACC, B::kSpacingMark},
{0xACD, 0xACD, B::kExtend},
{0xAE2, 0xAE3, B::kExtend},
{0xAFA, 0xAFF, B::kExtend},
{0xB01, 0xB01, B::kExtend},
{0xB02, 0xB03, B::kSpacingMark},
{0xB3C, 0xB3C, B::kExtend},
{0xB3E, 0xB3F, B::kExtend},
{0xB40, 0xB40, B::kSpacingMark},
{0xB41, 0xB44, B::kExtend},
{0xB47, 0xB48, B::kSpacingMark},
{0xB4B, 0xB4C, B::kSpacingMark},
{0xB4D, 0xB4D, B::kExtend},
{0xB55, 0xB57, B::kExtend},
{0xB62, 0xB63, B::kExtend},
{0xB82, 0xB82, B::kExtend},
{0xBBE, 0xBBE, B::kExtend},
{0xBBF, 0xBBF, B::kSpacingMark},
{0xBC0, 0xBC0, B::kExtend},
{0xBC1, 0xBC2, B::kSpacingMark},
{0xBC6, 0xBC8, B::kSpacingMark},
{0xBCA, 0xBCC, B::kSpacingMark},
{0xBCD, 0xBCD, B::kExtend},
{0xBD7, 0xBD7, B::kExtend},
{0xC00, 0xC00, B::kExtend},
{0xC01, 0xC03, B::kSpacingMark},
{0xC04, 0xC04, B::kExtend},
{0xC3C, 0xC3C, B::kExtend},
{0xC3E, 0xC40, B::kExtend},
{0xC41, 0xC44, B::kSpacingMark},
{0xC46, 0xC48, B::kExtend},
{0xC4A, 0xC4D, B::kExtend},
{0xC55, 0xC56, B::kExtend},
{0xC62, 0xC63, B::kExtend},
{0xC81, 0xC81, B::kExtend},
{0xC82, 0xC83, B::kSpacingMark},
{0xCBC, 0xCBC, B::kExtend},
{0xCBE, 0xCBE, B::kSpacingMark},
{0xCBF, 0xCBF, B::kExtend},
{0xCC0, 0xCC1, B::kSpacingMark},
{0xCC2, 0xCC2, B::kExtend},
{0xCC3, 0xCC4, B::kSpacingMark},
{0xCC6, 0xCC6, B::kExtend},
{0xCC7, 0xCC8, B::kSpacingMark},
{0xCCA, 0xCCB, B::kSpacingMark},
{0xCCC, 0xCCD, B::kExtend},
{0xCD5, 0xCD6, B::kExtend},
{0xCE2, 0xCE3, B::kExtend},
{0xD00, 0xD01, B::kExtend},
{0xD02, 0xD03, B::kSpacingMark},
{0xD3B, 0xD3C, B::kExtend},
{0xD3E, 0xD3E, B::kExtend},
{0xD3F, 0xD40, B::kSpacingMark},
{0xD41, 0xD44, B::kExtend},
{0xD46, 0xD48, B::kSpacingMark},
{0xD4A, 0xD4C, B::kSpacingMark},
{0xD4D, 0xD4D, B::kExtend},
{0xD4E, 0xD4E, B::kPrepend},
{0xD57, 0xD57, B::kExtend},
{0xD62, 0xD63, B::kExtend},
{0xD81, 0xD81, B::kExtend},
{0xD82, 0xD83, B::kSpacingMark},
{0xDCA, 0xDCA, B::kExtend},
{0xDCF, 0xDCF, B::kExtend},
{0xDD0, 0xDD1, B::kSpacingMark},
{0xDD2, 0xDD4, B::kExtend},
{0xDD6, 0xDD6, B::kExtend},
{0xDD8, 0xDDE, B::kSpacingMark},
{0xDDF, 0xDDF, B::kExtend},
{0xDF2, 0xDF3, B::kSpacingMark},
{0xE31, 0xE31, B::kExtend},
{0xE33, 0xE33, B::kSpacingMark},
{0xE34, 0xE3A, B::kExtend},
{0xE47, 0xE4E, B::kExtend},
{0xEB1, 0xEB1, B::kExtend},
{0xEB3, 0xEB3, B::kSpacingMark},
{0xEB4, 0xEBC, B::kExtend},
{0xEC8, 0xECD, B::kExtend},
{0xF18, 0xF19, B::kExtend},
{0xF35, 0xF35, B::kExtend},
{0xF37, 0xF37, B::kExtend},
{0xF39, 0xF39, B::kExtend},
{0xF3E, 0xF3F, B::kSpacingMark},
{0xF71, 0xF7E, B::kExtend},
{0xF7F, 0xF7F, B::kSpacingMark},
{0xF80, 0xF84, B::kExtend},
{0xF86, 0xF87, B::kExtend},
{0xF8D, 0xF97, B::kExtend},
{0xF99, 0xFBC, B::kExtend},
{0xFC6, 0xFC6, B::kExtend},
{0x102D, 0x1030, B::kExtend},
{0x1031, 0x1031, B::kSpacingMark},
{0x1032, 0x1037, B::kExtend},
{0x1039, 0x103A, B::kExtend},
{0x103B, 0x103C, B::kSpacingMark},
{0x103D, 0x103E, B::kExtend},
{0x1056, 0x1057, B::kSpacingMark},
{0x1058, 0x1059, B::kExtend},
{0x105E, 0x1060, B::kExtend},
{0x1071, 0x1074, B::kExtend},
{0x1082, 0x1082, B::kExtend},
{0x1084, 0x1084, B::kSpacingMark},
{0x1085, 0x1086, B::kExtend},
{0x108D, 0x108D, B::kExtend},
{0x109D, 0x109D, B::kExtend},
{0x1100, 0x115F, B::kL},
{0x1160, 0x11A7, B::kV},
{0x11A8, 0x11FF, B::kT},
{0x135D, 0x135F, B::kExtend},
{0x1712, 0x1714, B::kExtend},
{0x1715, 0x1715, B::kSpacingMark},
{0x1732, 0x1733, B::kExtend},
{0x1734, 0x1734, B::kSpacingMark},
{0x1752, 0x1753, B::kExtend},
{0x1772, 0x1773, B::kExtend},
{0x17B4, 0x17B5, B::kExtend},
{0x17B6, 0x17B6, B::kSpacingMark},
{0x17B7, 0x17BD, B::kExtend},
{0x17BE, 0x17C5, B::kSpacingMark},
{0x17C6, 0x17C6, B::kExtend},
{0x17C7, 0x17C8, B::kSpacingMark},
{0x17C9, 0x17D3, B::kExtend},
{0x17DD, 0x17DD, B::kExtend},
{0x180B, 0x180D, B::kExtend},
{0x180E, 0x180E, B::kControl},
{0x180F, 0x180F, B::kExtend},
{0x1885, 0x1886, B::kExtend},
{0x18A9, 0x18A9, B::kExtend},
{0x1920, 0x1922, B::kExtend},
{0x1923, 0x1926, B::kSpacingMark},
{0x1927, 0x1928, B::kExtend},
{0x1929, 0x192B, B::kSpacingMark},
{0x1930, 0x1931, B::kSpacingMark},
{0x1932, 0x1932, B::kExtend},
{0x1933, 0x1938, B::kSpacingMark},
{0x1939, 0x193B, B::kExtend},
{0x1A17, 0x1A18, B::kExtend},
{0x1A19, 0x1A1A, B::kSpacingMark},
{0x1A1B, 0x1A1B, B::kExtend},
{0x1A55, 0x1A55, B::kSpacingMark},
{0x1A56, 0x1A56, B::kExtend},
{0x1A57, 0x1A57, B::kSpacingMark},
{0x1A58, 0x1A5E, B::kExtend},
{0x1A60, 0x1A60, B::kExtend},
{0x1A62, 0x1A62, B::kExtend},
{0x1A65, 0x1A6C, B::kExtend},
{0x1A6D, 0x1A72, B::kSpacingMark},
{0x1A73, 0x1A7C, B::kExtend},
{0x1A7F, 0x1A7F, B::kExtend},
{0x1AB0, 0x1ACE, B::kExtend},
{0x1B00, 0x1B03, B::kExtend},
{0x1B04, 0x1B04, B::kSpacingMark},
{0x1B34, 0x1B3A, B::kExtend},
{0x1B3B, 0x1B3B, B::kSpacingMark},
{0x1B3C, 0x1B3C, B::kExtend},
{0x1B3D, 0x1B41, B::kSpacingMark},
{0x1B42, 0x1B42, B::kExtend},
{0x1B43, 0x1B44, B::kSpacingMark},
{0x1B6B, 0x1B73, B::kExtend},
{0x1B80, 0x1B81, B::kExtend},
{0x1B82, 0x1B82, B::kSpacingMark},
{0x1BA1, 0x1BA1, B::kSpacingMark},
{0x1BA2, 0x1BA5, B::kExtend},
{0x1BA6, 0x1BA7, B::kSpacingMark},
{0x1BA8, 0x1BA9, B::kExtend},
{0x1BAA, 0x1BAA, B::kSpacingMark},
{0x1BAB, 0x1BAD, B::kExtend},
{0x1BE6, 0x1BE6, B::kExtend},
{0x1BE7, 0x1BE7, B::kSpacingMark},
{0x1BE8, 0x1BE9, B::kExtend},
{0x1BEA, 0x1BEC, B::kSpacingMark},
{0x1BED, 0x1BED, B::kExtend},
{0x1BEE, 0x1BEE, B::kSpacingMark},
{0x1BEF, 0x1BF1, B::kExtend},
{0x1BF2, 0x1BF3, B::kSpacingMark},
{0x1C24, 0x1C2B, B::kSpacingMark},
{0x1C2C, 0x1C33, B::kExtend},
{0x1C34, 0x1C35, B::kSpacingMark},
{0x1C36, 0x1C37, B::kExtend},
{0x1CD0, 0x1CD2, B::kExtend},
{0x1CD4, 0x1CE0, B::kExtend},
{0x1CE1, 0x1CE1, B::kSpacingMark},
{0x1CE2, 0x1CE8, B::kExtend},
{0x1CED, 0x1CED, B::kExtend},
{0x1CF4, 0x1CF4, B::kExtend},
{0x1CF7, 0x1CF7, B::kSpacingMark},
{0x1CF8, 0x1CF9, B::kExtend},
{0x1DC0, 0x1DFF, B::kExtend},
{0x200B, 0x200B, B::kControl},
{0x200C, 0x200C, B::kExtend},
{0x200D, 0x200D, B::kZWJ},
{0x200E, 0x200F, B::kControl},
{0x2028, 0x202E, B::kControl},
{0x203C, 0x203C, B::kExtendedPictographic},
{0x2049, 0x2049, B::kExtendedPictographic},
{0x2060, 0x2064, B::kControl},
{0x2066, 0x206F, B::kControl},
{0x20D0, 0x20F0, B::kExtend},
{0x2122, 0x2122, B::kExtendedPictographic},
{0x2139, 0x2139, B::kExtendedPictographic},
{0x2194, 0x2199, B::kExtendedPictographic},
{0x21A9, 0x21AA, B::kExtendedPictographic},
{0x231A, 0x231B, B::kExtendedPictographic},
{0x2328, 0x2328, B::kExtendedPictographic},
{0x2388, 0x2388, B::kExtendedPictographic},
{0x23CF, 0x23CF, B::kExtendedPictographic},
{0x23E9, 0x23F3, B::kExtendedPictographic},
{0x23F8, 0x23FA, B::kExtendedPictographic},
{0x24C2, 0x24C2, B::kExtendedPictographic},
{0x25AA, 0x25AB, B::kExtendedPictographic},
{0x25B6, 0x25B6, B::kExtendedPictographic},
{0x25C0, 0x25C0, B::kExtendedPictographic},
{0x25FB, 0x25FE, B::kExtendedPictographic},
{0x2600, 0x2605, B::kExtendedPictographic},
{0x2607, 0x2612, B::kExtendedPictographic},
{0x2614, 0x2685, B::kExtendedPictographic},
{0x2690, 0x2705, B::kExtendedPictographic},
{0x2708, 0x2712, B::kExtendedPictographic},
{0x2714, 0x2714, B::kExtendedPictographic},
{0x2716, 0x2716, B::kExtendedPictographic},
{0x271D, 0x271D, B::kExtendedPictographic},
{0x2721, 0x2721, B::kExtendedPictographic},
{0x2728, 0x2728, B::kExtendedPictographic},
{0x2733, 0x2734, B::kExtendedPictographic},
{0x2744, 0x2744, B::kExtendedPictographic},
{0x2747, 0x2747, B::kExtendedPictographic},
{0x274C, 0x274C, B::kExtendedPictographic},
{0x274E, 0x274E, B::kExtendedPictographic},
{0x2753, 0x2755, B::kExtendedPictographic},
{0x2757, 0x2757, B::kExtendedPictographic},
{0x2763, 0x2767, B::kExtendedPictographic},
{0x2795, 0x2797, B::kExtendedPictographic},
{0x27A1, 0x27A1, B::kExtendedPictographic},
{0x27B0, 0x27B0, B::kExtendedPictographic},
{0x27BF, 0x27BF, B::kExtendedPictographic},
{0x2934, 0x2935, B::kExtendedPictographic},
{0x2B05, 0x2B07, B::kExtendedPictographic},
{0x2B1B, 0x2B1C, B::kExtendedPictographic},
{0x2B50, 0x2B50, B::kExtendedPictographic},
{0x2B55, 0x2B55, B::kExtendedPictographic},
{0x2CEF, 0x2CF1, B::kExtend},
{0x2D7F, 0x2D7F, B::kExtend},
{0x2DE0, 0x2DFF, B::kExtend},
{0x302A, 0x302F, B::kExtend},
{0x3030, 0x3030, B::kExtendedPictographic},
{0x303D, 0x303D, B::kExtendedPictographic},
{0x3099, 0x309A, B::kExtend},
{0x3297, 0x3297, B::kExtendedPictographic},
{0x3299, 0x3299, B::kExtendedPictographic},
{0xA66F, 0xA672, B::kExtend},
{0xA674, 0xA67D, B::kExtend},
{0xA69E, 0xA69F, B::kExtend},
{0xA6F0, 0xA6F1, B::kExtend},
{0xA802, 0xA802, B::kExtend},
{0xA806, 0xA806, B::kExtend},
{0xA80B, 0xA80B, B::kExtend},
{0xA823, 0xA824, B::kSpacingMark},
{0xA825, 0xA826, B::kExtend},
{0xA827, 0xA827, B::kSpacingMark},
{0xA82C, 0xA82C, B::kExtend},
{0xA880, 0xA881, B::kSpacingMark},
{0xA8B4, 0xA8C3, B::kSpacingMark},
{0xA8C4, 0xA8C5, B::kExtend},
{0xA8E0, 0xA8F1, B::kExtend},
{0xA8FF, 0xA8FF, B::kExtend},
{0xA926, 0xA92D, B::kExtend},
{0xA947, 0xA951, B::kExtend},
{0xA952, 0xA953, B::kSpacingMark},
{0xA960, 0xA97C, B::kL},
{0xA980, 0xA982, B::kExtend},
{0xA983, 0xA983, B::kSpacingMark},
{0xA9B3, 0xA9B3, B::kExtend},
{0xA9B4, 0xA9B5, B::kSpacingMark},
{0xA9B6, 0xA9B9, B::kExtend},
{0xA9BA, 0xA9BB, B::kSpacingMark},
{0xA9BC, 0xA9BD, B::kExtend},
{0xA9BE, 0xA9C0, B::kSpacingMark},
{0xA9E5, 0xA9E5, B::kExtend},
{0xAA29, 0xAA2E, B::kExtend},
{0xAA2F, 0xAA30, B::kSpacingMark},
{0xAA31, 0xAA32, B::kExtend},
{0xAA33, 0xAA34, B::kSpacingMark},
{0xAA35, 0xAA36, B::kExtend},
{0xAA43, 0xAA43, B::kExtend},
{0xAA4C, 0xAA4C, B::kExtend},
{0xAA4D, 0xAA4D, B::kSpacingMark},
{0xAA7C, 0xAA7C, B::kExtend},
{0xAAB0, 0xAAB0, B::kExtend},
{0xAAB2, 0xAAB4, B::kExtend},
{0xAAB7, 0xAAB8, B::kExtend},
{0xAABE, 0xAABF, B::kExtend},
{0xAAC1, 0xAAC1, B::kExtend},
{0xAAEB, 0xAAEB, B::kSpacingMark},
{0xAAEC, 0xAAED, B::kExtend},
{0xAAEE, 0xAAEF, B::kSpacingMark},
{0xAAF5, 0xAAF5, B::kSpacingMark},
{0xAAF6, 0xAAF6, B::kExtend},
{0xABE3, 0xABE4, B::kSpacingMark},
{0xABE5, 0xABE5, B::kExtend},
{0xABE6, 0xABE7, B::kSpacingMark},
{0xABE8, 0xABE8, B::kExtend},
{0xABE9, 0xABEA, B::kSpacingMark},
{0xABEC, 0xABEC, B::kSpacingMark},
{0xABED, 0xABED, B::kExtend},
{0xD7B0, 0xD7C6, B::kV},
{0xD7CB, 0xD7FB, B::kT},
{0xD800, 0xDFFF, B::kControl},
{0xFB1E, 0xFB1E, B::kExtend},
{0xFE00, 0xFE0F, B::kExtend},
{0xFE20, 0xFE2F, B::kExtend},
{0xFEFF, 0xFEFF, B::kControl},
{0xFF9E, 0xFF9F, B::kExtend},
{0xFFF9, 0xFFFB, B::kControl},
{0x101FD, 0x101FD, B::kExtend},
{0x102E0, 0x102E0, B::kExtend},
{0x10376, 0x1037A, B::kExtend},
{0x10A01, 0x10A03, B::kExtend},
{0x10A05, 0x10A06, B::kExtend},
{0x10A0C, 0x10A0F, B::kExtend},
{0x10A38, 0x10A3A, B::kExtend},
{0x10A3F, 0x10A3F, B::kExtend},
{0x10AE5, 0x10AE6, B::kExtend},
{0x10D24, 0x10D27, B::kExtend},
{0x10EAB, 0x10EAC, B::kExtend},
{0x10F46, 0x10F50, B::kExtend},
{0x10F82, 0x10F85, B::kExtend},
{0x11000, 0x11000, B::kSpacingMark},
{0x11001, 0x11001, B::kExtend},
{0x11002, 0x11002, B::kSpacingMark},
{0x11038, 0x11046, B::kExtend},
{0x11070, 0x11070, B::kExtend},
{0x11073, 0x11074, B::kExtend},
{0x1107F, 0x11081, B::kExtend},
{0x11082, 0x11082, B::kSpacingMark},
{0x110B0, 0x110B2, B::kSpacingMark},
{0x110B3, 0x110B6, B::kExtend},
{0x110B7, 0x110B8, B::kSpacingMark},
{0x110B9, 0x110BA, B::kExtend},
{0x110BD, 0x110BD, B::kPrepend},
{0x110C2, 0x110C2, B::kExtend},
{0x110CD, 0x110CD, B::kPrepend},
{0x11100, 0x11102, B::kExtend},
{0x11127, 0x1112B, B::kExtend},
{0x1112C, 0x1112C, B::kSpacingMark},
{0x1112D, 0x11134, B::kExtend},
{0x11145, 0x11146, B::kSpacingMark},
{0x11173, 0x11173, B::kExtend},
{0x11180, 0x11181, B::kExtend},
{0x11182, 0x11182, B::kSpacingMark},
{0x111B3, 0x111B5, B::kSpacingMark},
{0x111B6, 0x111BE, B::kExtend},
{0x111BF, 0x111C0, B::kSpacingMark},
{0x111C2, 0x111C3, B::kPrepend},
{0x111C9, 0x111CC, B::kExtend},
{0x111CE, 0x111CE, B::kSpacingMark},
{0x111CF, 0x111CF, B::kExtend},
{0x1122C, 0x1122E, B::kSpacingMark},
{0x1122F, 0x11231, B::kExtend},
{0x11232, 0x11233, B::kSpacingMark},
{0x11234, 0x11234, B::kExtend},
{0x11235, 0x11235, B::kSpacingMark},
{0x11236, 0x11237, B::kExtend},
{0x1123E, 0x1123E, B::kExtend},
{0x112DF, 0x112DF, B::kExtend},
{0x112E0, 0x112E2, B::kSpacingMark},
{0x112E3, 0x112EA, B::kExtend},
{0x11300, 0x11301, B::kExtend},
{0x11302, 0x11303, B::kSpacingMark},
{0x1133B, 0x1133C, B::kExtend},
{0x1133E, 0x1133E, B::kExtend},
{0x1133F, 0x1133F, B::kSpacingMark},
{0x11340, 0x11340, B::kExtend},
{0x11341, 0x11344, B::kSpacingMark},
{0x11347, 0x11348, B::kSpacingMark},
{0x1134B, 0x1134D, B::kSpacingMark},
{0x11357, 0x11357, B::kExtend},
{0x11362, 0x11363, B::kSpacingMark},
{0x11366, 0x1136C, B::kExtend},
{0x11370, 0x11374, B::kExtend},
{0x11435, 0x11437, B::kSpacingMark},
{0x11438, 0x1143F, B::kExtend},
{0x11440, 0x11441, B::kSpacingMark},
{0x11442, 0x11444, B::kExtend},
{0x11445, 0x11445, B::kSpacingMark},
{0x11446, 0x11446, B::kExtend},
{0x1145E, 0x1145E, B::kExtend},
{0x114B0, 0x114B0, B::kExtend},
{0x114B1, 0x114B2, B::kSpacingMark},
{0x114B3, 0x114B8, B::kExtend},
{0x114B9, 0x114B9, B::kSpacingMark},
{0x114BA, 0x114BA, B::kExtend},
{0x114BB, 0x114BC, B::kSpacingMark},
{0x114BD, 0x114BD, B::kExtend},
{0x114BE, 0x114BE, B::kSpacingMark},
{0x114BF, 0x114C0, B::kExtend},
{0x114C1, 0x114C1, B::kSpacingMark},
{0x114C2, 0x114C3, B::kExtend},
{0x115AF, 0x115AF, B::kExtend},
{0x115B0, 0x115B1, B::kSpacingMark},
{0x115B2, 0x115B5, B::kExtend},
{0x115B8, 0x115BB, B::kSpacingMark},
{0x115BC, 0x115BD, B::kExtend},
{0x115BE, 0x115BE, B::kSpacingMark},
{0x115BF, 0x115C0, B::kExtend},
{0x115DC, 0x115DD, B::kExtend},
{0x11630, 0x11632, B::kSpacingMark},
{0x11633, 0x1163A, B::kExtend},
{0x1163B, 0x1163C, B::kSpacingMark},
{0x1163D, 0x1163D, B::kExtend},
{0x1163E, 0x1163E, B::kSpacingMark},
{0x1163F, 0x11640, B::kExtend},
{0x116AB, 0x116AB, B::kExtend},
{0x116AC, 0x116AC, B::kSpacingMark},
{0x116AD, 0x116AD, B::kExtend},
{0x116AE, 0x116AF, B::kSpacingMark},
{0x116B0, 0x116B5, B::kExtend},
{0x116B6, 0x116B6, B::kSpacingMark},
{0x116B7, 0x116B7, B::kExtend},
{0x1171D, 0x1171F, B::kExtend},
{0x11722, 0x11725, B::kExtend},
{0x11726, 0x11726, B::kSpacingMark},
{0x11727, 0x1172B, B::kExtend},
{0x1182C, 0x1182E, B::kSpacingMark},
{0x1182F, 0x11837, B::kExtend},
{0x11838, 0x11838, B::kSpacingMark},
{0x11839, 0x1183A, B::kExtend},
{0x11930, 0x11930, B::kExtend},
{0x11931, 0x11935, B::kSpacingMark},
{0x11937, 0x11938, B::kSpacingMark},
{0x1193B, 0x1193C, B::kExtend},
{0x1193D, 0x1193D, B::kSpacingMark},
{0x1193E, 0x1193E, B::kExtend},
{0x1193F, 0x1193F, B::kPrepend},
{0x11940, 0x11940, B::kSpacingMark},
{0x11941, 0x11941, B::kPrepend},
{0x11942, 0x11942, B::kSpacingMark},
{0x11943, 0x11943, B::kExtend},
{0x119D1, 0x119D3, B::kSpacingMark},
{0x119D4, 0x119D7, B::kExtend},
{0x119DA, 0x119DB, B::kExtend},
{0x119DC, 0x119DF, B::kSpacingMark},
{0x119E0, 0x119E0, B::kExtend},
{0x119E4, 0x119E4, B::kSpacingMark},
{0x11A01, 0x11A0A, B::kExtend},
{0x11A33, 0x11A38, B::kExtend},
{0x11A39, 0x11A39, B::kSpacingMark},
{0x11A3A, 0x11A3A, B::kPrepend},
{0x11A3B, 0x11A3E, B::kExtend},
{0x11A47, 0x11A47, B::kExtend},
{0x11A51, 0x11A56, B::kExtend},
{0x11A57, 0x11A58, B::kSpacingMark},
{0x11A59, 0x11A5B, B::kExtend},
{0x11A84, 0x11A89, B::kPrepend},
{0x11A8A, 0x11A96, B::kExtend},
{0x11A97, 0x11A97, B::kSpacingMark},
{0x11A98, 0x11A99, B::kExtend},
{0x11C2F, 0x11C2F, B::kSpacingMark},
{0x11C30, 0x11C36, B::kExtend},
{0x11C38, 0x11C3D, B::kExtend},
{0x11C3E, 0x11C3E, B::kSpacingMark},
{0x11C3F, 0x11C3F, B::kExtend},
{0x11C92, 0x11CA7, B::kExtend},
{0x11CA9, 0x11CA9, B::kSpacingMark},
{0x11CAA, 0x11CB0, B::kExtend},
{0x11CB1, 0x11CB1, B::kSpacingMark},
{0x11CB2, 0x11CB3, B::kExtend},
{0x11CB4, 0x11CB4, B::kSpacingMark},
{0x11CB5, 0x11CB6, B::kExtend},
{0x11D31, 0x11D36, B::kExtend},
{0x11D3A, 0x11D3A, B::kExtend},
{0x11D3C, 0x11D3D, B::kExtend},
{0x11D3F, 0x11D45, B::kExtend},
{0x11D46, 0x11D46, B::kPrepend},
{0x11D47, 0x11D47, B::kExtend},
{0x11D8A, 0x11D8E, B::kSpacingMark},
{0x11D90, 0x11D91, B::kExtend},
{0x11D93, 0x11D94, B::kSpacingMark},
{0x11D95, 0x11D95, B::kExtend},
{0x11D96, 0x11D96, B::kSpacingMark},
{0x11D97, 0x11D97, B::kExtend},
{0x11EF3, 0x11EF4, B::kExtend},
{0x11EF5, 0x11EF6, B::kSpacingMark},
{0x13430, 0x13438, B::kControl},
{0x16AF0, 0x16AF4, B::kExtend},
{0x16B30, 0x16B36, B::kExtend},
{0x16F4F, 0x16F4F, B::kExtend},
{0x16F51, 0x16F87, B::kSpacingMark},
{0x16F8F, 0x16F92, B::kExtend},
{0x16FE4, 0x16FE4, B::kExtend},
{0x16FF0, 0x16FF1, B::kSpacingMark},
{0x1BC9D, 0x1BC9E, B::kExtend},
{0x1BCA0, 0x1BCA3, B::kControl},
{0x1CF00, 0x1CF2D, B::kExtend},
{0x1CF30, 0x1CF46, B::kExtend},
{0x1D165, 0x1D165, B::kExtend},
{0x1D166, 0x1D166, B::kSpacingMark},
{0x1D167, 0x1D169, B::kExtend},
{0x1D16D, 0x1D16D, B::kSpacingMark},
{0x1D16E, 0x1D172, B::kExtend},
{0x1D173, 0x1D17A, B::kControl},
{0x1D17B, 0x1D182, B::kExtend},
{0x1D185, 0x1D18B, B::kExtend},
{0x1D1AA, 0x1D1AD, B::kExtend},
{0x1D242, 0x1D244, B::kExtend},
{0x1DA00, 0x1DA36, B::kExtend},
{0x1DA3B, 0x1DA6C, B::kExtend},
{0x1DA75, 0x1DA75, B::kExtend},
{0x1DA84, 0x1DA84, B::kExtend},
{0x1DA9B, 0x1DA9F, B::kExtend},
{0x1DAA1, 0x1DAAF, B::kExtend},
{0x1E000, 0x1E006, B::kExtend},
{0x1E008, 0x1E018, B::kExtend},
{0x1E01B, 0x1E021, B::kExtend},
{0x1E023, 0x1E024, B::kExtend},
{0x1E026, 0x1E02A, B::kExtend},
{0x1E130, 0x1E136, B::kExtend},
{0x1E2AE, 0x1E2AE, B::kExtend},
{0x1E2EC, 0x1E2EF, B::kExtend},
{0x1E8D0, 0x1E8D6, B::kExtend},
{0x1E944, 0x1E94A, B::kExtend},
{0x1F000, 0x1F0FF, B::kExtendedPictographic},
{0x1F10D, 0x1F10F, B::kExtendedPictographic},
{0x1F12F, 0x1F12F, B::kExtendedPictographic},
{0x1F16C, 0x1F171, B::kExtendedPictographic},
{0x1F17E, 0x1F17F, B::kExtendedPictographic},
{0x1F18E, 0x1F18E, B::kExtendedPictographic},
{0x1F191, 0x1F19A, B::kExtendedPictographic},
{0x1F1AD, 0x1F1E5, B::kExtendedPictographic},
{0x1F1E6, 0x1F1FF, B::kRegionalIndicator},
{0x1F201, 0x1F20F, B::kExtendedPictographic},
{0x1F21A, 0x1F21A, B::kExtendedPictographic},
{0x1F22F, 0x1F22F, B::kExtendedPictographic},
{0x1F232, 0x1F23A, B::kExtendedPictographic},
{0x1F23C, 0x1F23F, B::kExtendedPictographic},
{0x1F249, 0x1F3FA, B::kExtendedPictographic},
{0x1F3FB, 0x1F3FF, B::kExtend},
{0x1F400, 0x1F53D, B::kExtendedPictographic},
{0x1F546, 0x1F64F, B::kExtendedPictographic},
{0x1F680, 0x1F6FF, B::kExtendedPictographic},
{0x1F774, 0x1F77F, B::kExtendedPictographic},
{0x1F7D5, 0x1F7FF, B::kExtendedPictographic},
{0x1F80C, 0x1F80F, B::kExtendedPictographic},
{0x1F848, 0x1F84F, B::kExtendedPictographic},
{0x1F85A, 0x1F85F, B::kExtendedPictographic},
{0x1F888, 0x1F88F, B::kExtendedPictographic},
{0x1F8AE, 0x1F8FF, B::kExtendedPictographic},
{0x1F90C, 0x1F93A, B::kExtendedPictographic},
{0x1F93C, 0x1F945, B::kExtendedPictographic},
{0x1F947, 0x1FAFF, B::kExtendedPictographic},
{0x1FC00, 0x1FFFD, B::kExtendedPictographic},
{0xE0001, 0xE0001, B::kControl},
{0xE0020, 0xE007F, B::kExtend},
{0xE0100, 0xE01EF, B::kExtend},
};
// clang-format on

B propertyOf(char32_t c) {
  if (c == U'\r') return B::kCR;
  if (c == U'\n') return B::kLF;
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? B::kLV : B::kLVT;
  const auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                   [](char32_t v, const Range& r) { return v < r.first; });
  if (it == std::begin(kRanges)) return B::kOther;
  const Range& r = *std::prev(it);
  return c <= r.last ? r.property : B::kOther;
}

// Decodes one code point at `i`, advancing `i`; a malformed or overlong sequence, a surrogate
// or a value past U+10FFFF consumes one byte and reads as U+FFFD.
char32_t decode(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, least = 0x10000;
  }
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return c;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Walks the text one code point at a time and says where a new cluster begins.
class Segmenter {
 public:
  // True when a cluster boundary lies before a code point of property `next`.
  bool startsCluster(B next) {
    const bool boundary = first_ || breaksBetween(previous_, next);
    first_ = false;
    // Track the emoji and flag context that the pairwise rules cannot see.
    if (next == B::kRegionalIndicator) {
      regionalRun_ = previous_ == B::kRegionalIndicator ? regionalRun_ + 1 : 1;
    } else {
      regionalRun_ = 0;
    }
    zwjAfterPictograph_ = next == B::kZWJ && inPictograph_;
    if (next == B::kExtendedPictographic) {
      inPictograph_ = true;
    } else if (next != B::kExtend) {
      inPictograph_ = false;
    }
    previous_ = next;
    return boundary;
  }

 private:
  bool breaksBetween(B prev, B next) const {
    if (prev == B::kCR && next == B::kLF) return false;
    if (prev == B::kCR || prev == B::kLF || prev == B::kControl) return true;
    if (next == B::kCR || next == B::kLF || next == B::kControl) return true;
    if (prev == B::kL && (next == B::kL || next == B::kV || next == B::kLV || next == B::kLVT)) {
      return false;
    }
    if ((prev == B::kLV || prev == B::kV) && (next == B::kV || next == B::kT)) return false;
    if ((prev == B::kLVT || prev == B::kT) && next == B::kT) return false;
    if (next == B::kExtend || next == B::kZWJ || next == B::kSpacingMark) return false;
    if (prev == B::kPrepend) return false;
    if (prev == B::kZWJ && next == B::kExtendedPictographic && zwjAfterPictograph_) return false;
    if (prev == B::kRegionalIndicator && next == B::kRegionalIndicator) {
      return regionalRun_ % 2 == 0;
    }
    return true;
  }

  bool first_ = true;
  B previous_ = B::kOther;
  int regionalRun_ = 0;  // regional indicators in a row, up to and including the previous one
  bool inPictograph_ = false;
  bool zwjAfterPictograph_ = false;
};

}  // namespace

std::string graphemePrefix(std::string_view text, std::size_t maxClusters) {
  std::string out;
  out.reserve(std::min(text.size(), maxClusters * 4));
  Segmenter segmenter;
  std::size_t clusters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decode(text, i);
    if (segmenter.startsCluster(propertyOf(c)) && ++clusters > maxClusters) break;
    encode(c, out);
  }
  return out;
}

std::size_t graphemeCount(std::string_view text) {
  Segmenter segmenter;
  std::size_t clusters = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (segmenter.startsCluster(propertyOf(decode(text, i)))) ++clusters;
  }
  return clusters;
}

}  // namespace moxel
