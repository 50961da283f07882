// Encodes and decodes the simulated desktop's pictures. Files hold straight (unassociated)
// alpha while pictures in memory are premultiplied, so the conversions here round to nearest:
// then a valid premultiplied pixel survives a round trip through a file unchanged.
#include "platform/sim/images/sim_image_codec.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

// libjpeg's header needs the standard I/O declarations before it.
#include <jpeglib.h>

#include "platform/sim/images/sim_pixel_rows.h"
#include "platform/sim/images/sim_png_writer.h"

namespace moxel::sim {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kMetresPerInch = 0.0254;

// What a picture may claim before any memory is taken for it. The largest display a Mac shows,
// the 6K Pro Display XDR, is 6016 x 3384 pixels at its scale, and no capture, paste or save is
// larger. The margin leaves room for a photograph a user keeps in a note (a 48-megapixel
// camera's 8064 x 6048): 16384 pixels a side and 2^26 pixels, 256 MiB in memory. A file that
// claims more is damaged or hostile.
constexpr std::uint64_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 26;
// The most that one byte of deflated data stands for: a 258-byte match in two bits.
constexpr std::uint64_t kDeflateExpansion = 1032;

double usableScale(double scale) {
  return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// Resolutions are stored rounded (PNG in whole pixels per metre, TIFF as a float), so 144 dpi
// reads back as 143.99. Prefer the nearest whole, tenth or hundredth dpi that the stored value
// stands for, so a scale-2 capture reads back at exactly half its pixel size.
double snappedDpi(double dpi, double tolerance) {
  for (double per : {1.0, 10.0, 100.0}) {
    const double candidate = std::round(dpi * per) / per;
    if (std::abs(candidate - dpi) <= tolerance) return candidate;
  }
  return dpi;
}

DecodedImage withResolution(Image image, double dpiX, double dpiY) {
  const auto usable = [](double dpi) { return std::isfinite(dpi) && dpi > 0; };
  if (!usable(dpiX) || !usable(dpiY)) dpiX = dpiY = kPointsPerInch;
  DecodedImage decoded;
  decoded.pointWidth = image.width() * kPointsPerInch / dpiX;
  decoded.pointHeight = image.height() * kPointsPerInch / dpiY;
  decoded.image = std::move(image);
  return decoded;
}

bool isOpaque(const Image& image) {
  const std::uint32_t* row = image.pixels();
  for (int y = 0; y < image.height(); ++y, row += image.width()) {
    std::uint32_t all = 0xFFFFFFFF;
    for (int x = 0; x < image.width(); ++x) all &= row[x];
    if ((all >> 24) != 0xFF) return false;
  }
  return true;
}

// Straight RGBA bytes to premultiplied ARGB, in place: each word is read before it is written.
void straightRGBAToPremultiplied(std::uint32_t* pixels, std::size_t count) {
  auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  for (std::size_t i = 0; i < count; ++i, bytes += 4) {
    const std::uint32_t r = bytes[0], g = bytes[1], b = bytes[2], a = bytes[3];
    if (a == 0xFF) {
      pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    } else {
      const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      pixels[i] = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
    }
  }
}

bool fitsTheDisplays(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// Whether a file of `fileBytes` can hold `dataBytes` of samples, each of its bytes standing for
// at most `expansion` of them: a few bytes that claim a picture the size of a display are refused
// before its pixels are taken, not once they fail to arrive.
bool fileCanHold(std::uint64_t dataBytes, std::size_t fileBytes, std::uint64_t expansion) {
  return dataBytes <= std::uint64_t(fileBytes) * expansion;
}

// ---- PNG ----
//
// libpng reports errors by longjmp. The functions that call setjmp hold no object with a
// destructor of its own: every buffer lives in the caller, so a jump leaks nothing.

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void pngIgnoreWarning(png_structp, png_const_charp) {}

struct PNGSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;
};

void pngTake(png_structp png, png_bytep to, std::size_t length) {
  auto* source = static_cast<PNGSource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "truncated");
  std::memcpy(to, source->data + source->position, length);
  source->position += length;
}

// Ancillary chunks are read whole, and compressed ones inflated whole; the decoder keeps none but
// the resolution, and no colour profile or text a program writes comes near this.
constexpr png_alloc_size_t kLargestPNGChunk = png_alloc_size_t(1) << 20;

struct PNGHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  // Of the file's samples, before they are expanded to 8-bit RGBA.
  std::uint64_t bitsPerPixel = 0;
  double dpiX = 0;
  double dpiY = 0;
};

bool readPNGHeader(png_structp png, png_infop info, PNGSource& source, PNGHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, pngTake);
  // libpng refuses a larger header itself, before it takes any memory for its rows.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kLargestPNGChunk);
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.bitsPerPixel = std::uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
  png_uint_32 resX = 0, resY = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
    const double tolerance = kMetresPerInch / 2;  // half of the stored unit, in dpi
    header.dpiX = snappedDpi(resX * kMetresPerInch, tolerance);
    header.dpiY = snappedDpi(resY * kMetresPerInch, tolerance);
  }

  // Whatever the file holds, read it as 8-bit straight RGBA.
  const int colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(header.width) * 4) png_error(png, "layout");
  return true;
}

// Reads on to the end chunk, so a file cut short after its last row is not taken for whole.
bool readPNGRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

std::optional<DecodedImage> decodePNG(const Bytes& bytes) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::optional<DecodedImage> result;
  try {
    PNGSource source{bytes.data(), bytes.size()};
    PNGHeader header;
    // However a PNG is interlaced, its rows hold at least its pixels' bits, all deflated.
    if (info && readPNGHeader(png, info, source, header) &&
        fitsTheDisplays(header.width, header.height) &&
        fileCanHold((std::uint64_t(header.width) * header.height * header.bitsPerPixel + 7) / 8,
                    bytes.size(), kDeflateExpansion)) {
      const int width = int(header.width), height = int(header.height);
      std::vector<std::uint32_t> pixels(std::size_t(width) * height);
      std::vector<png_bytep> rows(height);
      for (int y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + std::size_t(y) * width);
      }
      if (readPNGRows(png, rows.data())) {
        straightRGBAToPremultiplied(pixels.data(), pixels.size());
        result = withResolution(Image(width, height, std::move(pixels)), header.dpiX, header.dpiY);
      }
    }
  } catch (const std::bad_alloc&) {
    result.reset();
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return result;
}

// ---- TIFF ----
//
// libtiff reads and writes through these callbacks on a buffer in memory; its errors arrive
// as return values, and its messages go to handlers set per file rather than to the terminal.

struct TIFFStream {
  Bytes* out = nullptr;  // when writing
  const std::uint8_t* in = nullptr;
  std::size_t inSize = 0;
  std::uint64_t position = 0;

  std::uint64_t size() const { return out ? out->size() : inSize; }
};

TIFFStream& streamOf(thandle_t handle) {
  return *static_cast<TIFFStream*>(handle);
}

tmsize_t tiffRead(thandle_t handle, void* to, tmsize_t length) {
  auto& s = streamOf(handle);
  if (s.out || length < 0 || s.position >= s.inSize) return 0;
  const auto n = std::min<std::uint64_t>(std::uint64_t(length), s.inSize - s.position);
  std::memcpy(to, s.in + s.position, n);
  s.position += n;
  return tmsize_t(n);
}

tmsize_t tiffWrite(thandle_t handle, void* from, tmsize_t length) {
  auto& s = streamOf(handle);
  if (!s.out || length < 0) return -1;
  try {
    if (s.position + std::uint64_t(length) > s.out->size()) {
      s.out->resize(s.position + std::uint64_t(length));
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memcpy(s.out->data() + s.position, from, std::size_t(length));
  s.position += std::uint64_t(length);
  return length;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto& s = streamOf(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = s.position;
  if (whence == SEEK_END) base = s.size();
  // Offsets arrive unsigned; a negative relative seek wraps around, which the sum undoes.
  const std::uint64_t target = base + offset;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
  if (target > (std::uint64_t(1) << 40)) return toff_t(-1);
  s.position = target;
  return target;
}

int tiffClose(thandle_t) {
  return 0;
}
toff_t tiffSize(thandle_t handle) {
  return streamOf(handle).size();
}

int tiffMap(thandle_t handle, void** base, toff_t* size) {
  auto& s = streamOf(handle);
  if (s.out) return 0;
  // Only ever mapped for reading; libtiff does not write through a read-only file's mapping.
  *base = const_cast<std::uint8_t*>(s.in);
  *size = s.inSize;
  return 1;
}
void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// libtiff's own buffers hold a strip or a tile of samples; the largest a picture within the
// limits above needs is the whole picture in one strip at 16 bits a sample with alpha.
constexpr tmsize_t kLargestTIFFAllocation = tmsize_t(kMaxPixels * 4 * 2);

// The most one byte of a TIFF's compressed samples stands for, where its compression bounds it.
// Fax, JPEG and the newer compressions can code far more in a byte, so the display's limit alone
// holds for them.
std::optional<std::uint64_t> tiffExpansion(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;  // a run of 128 bytes in two
    case COMPRESSION_LZW:
      return 4096 * 8 / 9 + 1;  // a code of at least 9 bits for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return kDeflateExpansion;
    default:
      return std::nullopt;
  }
}

// Whether the file can hold the samples of its picture, as far as its compression tells.
bool tiffCanHold(TIFF* tif, std::uint32_t height, std::size_t fileBytes) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const auto expansion = tiffExpansion(compression);
  // The rows of one plane, with subsampled colours counted as stored: at least what is stored.
  return !expansion || fileCanHold(TIFFVStripSize64(tif, height), fileBytes, *expansion);
}

TIFF* openTIFF(TIFFStream& stream, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLargestTIFFAllocation);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &stream, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                tiffSize, tiffMap, tiffUnmap, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

std::optional<DecodedImage> decodeTIFF(const Bytes& bytes) {
  TIFFStream stream;
  stream.in = bytes.data();
  stream.inSize = bytes.size();
  TIFF* tif = openTIFF(stream, "r");
  if (!tif) return std::nullopt;

  std::optional<DecodedImage> result;
  std::uint32_t width = 0, height = 0;
  char why[1024];
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) && fitsTheDisplays(width, height) &&
      tiffCanHold(tif, height, bytes.size()) && TIFFRGBAImageOK(tif, why)) {
    try {
      std::vector<std::uint32_t> pixels(std::size_t(width) * height);
      if (TIFFReadRGBAImageOriented(tif, width, height, pixels.data(), ORIENTATION_TOPLEFT,
                                    /*stop_on_error=*/1)) {
        // libtiff hands back premultiplied words with red in the low byte.
        for (auto& p : pixels) p = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);

        float resX = 0, resY = 0;
        std::uint16_t unit = RESUNIT_INCH;
        double dpiX = 0, dpiY = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resX) &&
            TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resY) &&
            (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
          const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1;
          // A float holds about seven digits.
          dpiX = snappedDpi(resX * perInch, std::abs(resX * perInch) * 1e-6);
          dpiY = snappedDpi(resY * perInch, std::abs(resY * perInch) * 1e-6);
        }
        result = withResolution(Image(int(width), int(height), std::move(pixels)), dpiX, dpiY);
      }
    } catch (const std::bad_alloc&) {
      result.reset();
    }
  }
  TIFFClose(tif);
  return result;
}

// ---- JPEG ----
//
// libjpeg reports errors through a handler that must not return; it jumps back instead, and,
// as with PNG, the function holding the jump point owns nothing with a destructor.

struct JPEGErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->jump, 1);
}
void jpegIgnoreMessage(j_common_ptr) {}

bool writeJPEG(jpeg_compress_struct& info, JPEGErrors& errors, const Image& image, int quality,
               std::uint16_t dpi, unsigned char** out, unsigned long* size, std::uint8_t* row) {
  if (setjmp(errors.jump)) return false;
  jpeg_mem_dest(&info, out, size);
  info.image_width = JDIMENSION(image.width());
  info.image_height = JDIMENSION(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;  // dots per inch
  info.X_density = dpi;
  info.Y_density = dpi;
  jpeg_start_compress(&info, TRUE);
  const std::uint32_t* from = image.pixels();
  for (int y = 0; y < image.height(); ++y, from += image.width()) {
    rowToRGB(from, image.width(), row);
    JSAMPROW rows[] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

bool startsWith(const Bytes& bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<Bytes> SimImageCodec::encodePNG(const Image& image, double scale) const {
  if (image.isNull()) return std::nullopt;
  const double pixelsPerMetre = kPointsPerInch * usableScale(scale) / kMetresPerInch;
  const auto perMetre = std::uint32_t(std::lround(std::clamp(pixelsPerMetre, 1.0, 2147483647.0)));
  const std::unique_lock<std::mutex> kept(pngMemoryInUse_, std::try_to_lock);
  return writePNG(image, perMetre, kept.owns_lock() ? &pngMemory_ : nullptr);
}

std::optional<Bytes> SimImageCodec::encodeTIFF(const Image& image, double scale) const {
  if (image.isNull()) return std::nullopt;
  const auto dpi = float(std::clamp(kPointsPerInch * usableScale(scale), 1e-3, 1e9));
  const bool opaque = isOpaque(image);
  const int samples = opaque ? 3 : 4;

  Bytes out;
  try {
    out.reserve(std::size_t(image.width()) * image.height() * samples + 4096);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  TIFFStream stream;
  stream.out = &out;
  TIFF* tif = openTIFF(stream, "w");
  if (!tif) return std::nullopt;

  bool ok = true;
  try {
    std::vector<std::uint8_t> row(std::size_t(image.width()) * samples);
    ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width())) &&
         TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height())) &&
         TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
         TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
         TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
         TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         // Uncompressed, like the platform's own pasteboard TIFFs: the fastest to write and read.
         TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
         TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
         TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) &&
         TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && !opaque) {
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const std::uint32_t* from = image.pixels();
    for (int y = 0; ok && y < image.height(); ++y, from += image.width()) {
      if (opaque) {
        rowToRGB(from, image.width(), row.data());
      } else {
        rowToStraightRGBA(from, image.width(), row.data());
      }
      ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFFlush(tif) == 1;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  TIFFClose(tif);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<Bytes> SimImageCodec::encodeJPEG(const Image& image, double scale,
                                               double quality) const {
  if (image.isNull()) return std::nullopt;
  // Premultiplied colours are the colours over black, which is what a format without alpha
  // keeps of a transparent pixel.
  const double q = std::isnan(quality) ? 0 : std::clamp(quality, 0.0, 1.0);
  const int libjpegQuality = std::max(1, int(std::lround(q * 100)));
  const auto dpi =
      std::uint16_t(std::lround(std::clamp(kPointsPerInch * usableScale(scale), 1.0, 65535.0)));

  jpeg_compress_struct info{};
  JPEGErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.output_message = jpegIgnoreMessage;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::optional<Bytes> result;
  try {
    std::vector<std::uint8_t> row(std::size_t(image.width()) * 3);
    if (writeJPEG(info, errors, image, libjpegQuality, dpi, &buffer, &size, row.data())) {
      result = Bytes(buffer, buffer + size);
    }
  } catch (const std::bad_alloc&) {
    result.reset();
  }
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return result;
}

std::optional<DecodedImage> SimImageCodec::decode(const Bytes& bytes) const {
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return decodePNG(bytes);
  // Little- and big-endian, classic and BigTIFF.
  if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}) ||
      startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43})) {
    return decodeTIFF(bytes);
  }
  return std::nullopt;
}

}  // namespace moxel::sim
