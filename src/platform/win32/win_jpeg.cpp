// JPEG pictures through the system's imaging component (WIC), which every
// supported Windows has: no decoder of our own to build and keep patched.
// The decoder is asked for the JPEG format only, so a file of another kind
// is refused rather than decoded by whatever the system knows.
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <string>

#include "platform/jpeg.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {
namespace {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM on this thread for the call; a thread where COM already runs in
// another mode still works (the factory is free-threaded).
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

bool decode_stream(IWICImagingFactory* factory, IStream* stream, RgbImage& out, std::string& error) {
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.put())) ||
      FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand))) {
    error = "not a JPEG file";
    return false;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) {
    error = "damaged JPEG file";
    return false;
  }
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format))) {
    error = "damaged JPEG file";
    return false;
  }
  if (width == 0 || height == 0 || width > kJpegMaxSide || height > kJpegMaxSide ||
      int64_t{width} * height > kJpegMaxPixels) {
    error = "picture too large";
    return false;
  }
  if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK)) {
    error = "colours not supported";
    return false;
  }
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom))) {
    error = "colours not supported";
    return false;
  }
  const UINT stride = width * 3;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgb.assign(static_cast<size_t>(stride) * height, 0);
  if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(out.rgb.size()), out.rgb.data()))) {
    out = RgbImage{};
    error = "damaged JPEG file";
    return false;
  }
  // The system gives blue first.
  for (size_t i = 0; i + 2 < out.rgb.size(); i += 3) std::swap(out.rgb[i], out.rgb[i + 2]);
  return true;
}

bool with_factory(RgbImage& out, std::string& error, auto&& decode) {
  out = RgbImage{};
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.put())))) {
    error = "no picture decoder on this system";
    return false;
  }
  if (decode(factory.get())) return true;
  out = RgbImage{};
  return false;
}

}  // namespace

bool decode_jpeg_file(const std::string& path, RgbImage& out, std::string& error) {
  return with_factory(out, error, [&](IWICImagingFactory* factory) {
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromFilename(win::wide_path(path).c_str(), GENERIC_READ))) {
      error = "cannot open " + path;
      return false;
    }
    return decode_stream(factory, stream.get(), out, error);
  });
}

bool decode_jpeg(std::span<const uint8_t> data, RgbImage& out, std::string& error) {
  if (data.empty()) {
    out = RgbImage{};
    error = "empty";
    return false;
  }
  return with_factory(out, error, [&](IWICImagingFactory* factory) {
    ComPtr<IWICStream> stream;
    if (data.size() > 0xFFFFFFFFu || FAILED(factory->CreateStream(stream.put())) ||
        FAILED(
            stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size())))) {
      error = "cannot read the picture";
      return false;
    }
    return decode_stream(factory, stream.get(), out, error);
  });
}

}  // namespace cantoria::platform
