/*
 * Copies the whole virtual screen into a bitmap whose memory the program can read directly, then
 * repacks its pixels as tightly packed RGB. The device contexts and the bitmap are held by
 * unique_ptrs with matching deleters, so a throw at any step releases what was acquired before it.
 */
#include "platform/win/win_screen_capture.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/win/system_error.h"
#include "platform/win/win_virtual_screen.h"

namespace tenvik::win {

namespace {

// A context from GetDC must go back through ReleaseDC, while one from CreateCompatibleDC is
// destroyed with DeleteDC.
struct ScreenDcRelease {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
struct DcDelete {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct ObjectDelete {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

}  // namespace

RgbImage capture_virtual_screen() {
    VirtualScreen screen = virtual_screen();
    if (screen.width <= 0 || screen.height <= 0) throw std::runtime_error("无法获取屏幕尺寸");

    std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcRelease> screen_dc(GetDC(nullptr));
    if (!screen_dc) throw_last_error("无法获取屏幕的设备上下文");
    std::unique_ptr<std::remove_pointer_t<HDC>, DcDelete> memory_dc(CreateCompatibleDC(screen_dc.get()));
    if (!memory_dc) throw_last_error("无法创建内存设备上下文");

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = screen.width;
    info.bmiHeader.biHeight = -screen.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Points into memory that belongs to the bitmap, so it is valid only while the bitmap lives.
    void* bits = nullptr;
    std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, ObjectDelete> bitmap(
        CreateDIBSection(screen_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) throw_last_error("无法创建截屏位图");

    HGDIOBJ previous = SelectObject(memory_dc.get(), bitmap.get());
    // CAPTUREBLT takes layered (translucent) windows too, as the user sees them.
    BOOL copied = BitBlt(memory_dc.get(), 0, 0, screen.width, screen.height, screen_dc.get(), screen.left, screen.top,
                         SRCCOPY | CAPTUREBLT);
    // Saved at once, because the GDI calls that follow may overwrite the thread's last error.
    DWORD copy_error = GetLastError();
    // GDI may batch drawing calls; the flush completes the copy before the bits are read directly.
    GdiFlush();
    // A bitmap can't be deleted while selected into a context, and this one is destroyed before
    // memory_dc.
    SelectObject(memory_dc.get(), previous);
    if (!copied) {
        SetLastError(copy_error);
        throw_last_error("截屏失败 (BitBlt)");
    }

    RgbImage image;
    image.width = screen.width;
    image.height = screen.height;
    // The cast makes the multiplication run in size_t instead of int.
    std::size_t pixel_count = static_cast<std::size_t>(screen.width) * screen.height;
    image.pixels.resize(pixel_count * 3);
    const unsigned char* source = static_cast<const unsigned char*>(bits);
    unsigned char* target = image.pixels.data();
    // Four-byte pixels leave no padding at row ends, so one flat walk covers the image. Source
    // bytes are blue, green, red, unused: 10, 20, 30, 0 becomes 30, 20, 10.
    for (std::size_t i = 0; i < pixel_count; ++i, source += 4, target += 3) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
    }
    return image;
}

}  // namespace tenvik::win
