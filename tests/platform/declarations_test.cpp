// Our Win32 declarations and the system's must agree on every name the
// driver uses: the same signatures, types, layouts and values. Compiled in
// both builds, so a difference breaks the one that has it.
#include <windows.h>

#include <cstddef>
#include <type_traits>

// Holds the Win32 declarations to fixed signatures, layouts and values entirely at compile time;
// nothing here runs. SAME compares the exact type of a function's address with the one written
// out, so the return type, each parameter, const and the calling convention all count, and a
// mismatch prints the function's name. Plain static_asserts then pin the basic types, the
// structure offsets and the constants. The sizes hold only where long and pointers take 4 bytes,
// so both builds must be 32-bit.
#define SAME(f, t) static_assert(std::is_same_v<decltype(&f), t>, #f)
SAME(GetVersion, DWORD(WINAPI*)());
SAME(GetLastError, DWORD(WINAPI*)());
SAME(SetLastError, void(WINAPI*)(DWORD));
SAME(SetErrorMode, UINT(WINAPI*)(UINT));
SAME(LoadLibraryA, HMODULE(WINAPI*)(LPCSTR));
SAME(GetProcAddress, FARPROC(WINAPI*)(HMODULE, LPCSTR));
SAME(FreeLibrary, BOOL(WINAPI*)(HMODULE));
SAME(GetDC, HDC(WINAPI*)(HWND));
SAME(ReleaseDC, int(WINAPI*)(HWND, HDC));
SAME(GetSystemMetrics, int(WINAPI*)(int));
SAME(GetDeviceCaps, int(WINAPI*)(HDC, int));
SAME(CreateCompatibleDC, HDC(WINAPI*)(HDC));
SAME(DeleteDC, BOOL(WINAPI*)(HDC));
// Type aliases are transparent to is_same: HGDIOBJ and HANDLE are both void*, so swapping one for
// the other would go unnoticed here.
SAME(SelectObject, HGDIOBJ(WINAPI*)(HDC, HGDIOBJ));
SAME(DeleteObject, BOOL(WINAPI*)(HGDIOBJ));
SAME(GetObjectA, int(WINAPI*)(HANDLE, int, LPVOID));
// In the Windows headers GetObject is a macro for the A or W function, so this checks whatever it
// expands to, while the message still prints the name as written.
SAME(GetObject, int(WINAPI*)(HANDLE, int, LPVOID));
SAME(GdiFlush, BOOL(WINAPI*)());
SAME(GetSystemPaletteEntries, UINT(WINAPI*)(HDC, UINT, UINT, LPPALETTEENTRY));
SAME(CreatePalette, HPALETTE(WINAPI*)(const LOGPALETTE*));
SAME(SelectPalette, HPALETTE(WINAPI*)(HDC, HPALETTE, BOOL));
SAME(RealizePalette, UINT(WINAPI*)(HDC));
SAME(SetPaletteEntries, UINT(WINAPI*)(HPALETTE, UINT, UINT, const PALETTEENTRY*));
SAME(GetPaletteEntries, UINT(WINAPI*)(HPALETTE, UINT, UINT, LPPALETTEENTRY));
SAME(CreateBitmap, HBITMAP(WINAPI*)(int, int, UINT, UINT, const VOID*));
SAME(CreateCompatibleBitmap, HBITMAP(WINAPI*)(HDC, int, int));
SAME(CreateDIBSection, HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, VOID**, HANDLE, DWORD));
SAME(SetPixel, COLORREF(WINAPI*)(HDC, int, int, COLORREF));
SAME(GetBitmapBits, LONG(WINAPI*)(HBITMAP, LONG, LPVOID));
SAME(GetDIBits, int(WINAPI*)(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT));
SAME(SetDIBColorTable, UINT(WINAPI*)(HDC, UINT, UINT, const RGBQUAD*));
SAME(BitBlt, BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD));
SAME(StretchBlt, BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, DWORD));
// Width and height are unsigned DWORDs here but signed ints in StretchDIBits below.
SAME(SetDIBitsToDevice,
     int(WINAPI*)(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const VOID*, const BITMAPINFO*, UINT));
SAME(StretchDIBits,
     int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const VOID*, const BITMAPINFO*, UINT, DWORD));

// Types and layouts.
static_assert(std::is_same_v<DWORD, unsigned long> && std::is_same_v<LONG, long> && std::is_same_v<UINT, unsigned>);
static_assert(std::is_same_v<WORD, unsigned short> && std::is_same_v<BYTE, unsigned char> && std::is_same_v<BOOL, int>);
static_assert(std::is_same_v<HGDIOBJ, void*> && std::is_same_v<HMODULE, HINSTANCE> && std::is_same_v<COLORREF, DWORD>);
// Handles of different kinds must be distinct types, so that passing a bitmap where a DC is
// expected doesn't compile.
static_assert(!std::is_same_v<HDC, HBITMAP> && !std::is_same_v<HDC, HPALETTE>);
static_assert(std::is_same_v<FARPROC, INT_PTR(WINAPI*)()>);
// BITMAP is four LONGs, two WORDs and a pointer: 16 + 4 + 4 = 24. LOGPALETTE is two WORDs and one
// 4-byte entry.
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAP) == 24 && sizeof(LOGPALETTE) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14 && offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
// The colour table starts right after the 40-byte header, which is what lets a header followed by
// an array be passed as a BITMAPINFO.
static_assert(offsetof(BITMAP, bmBitsPixel) == 18 && offsetof(BITMAP, bmBits) == 20 &&
              offsetof(BITMAPINFO, bmiColors) == 40);
// The two colour structures run in opposite orders: RGBQUAD has blue first and red third,
// PALETTEENTRY has red first and its flags last.
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4 && offsetof(RGBQUAD, rgbRed) == 2 &&
              offsetof(PALETTEENTRY, peFlags) == 3);

// Values.
static_assert(BITSPIXEL == 12 && RASTERCAPS == 38 && RC_PALETTE == 0x100 && SM_CXFULLSCREEN == 16 &&
              SM_CYFULLSCREEN == 17);
static_assert(DIB_RGB_COLORS == 0 && DIB_PAL_COLORS == 1 && BI_RGB == 0 && BI_BITFIELDS == 3 && PC_NOCOLLAPSE == 4);
static_assert(SRCCOPY == 0xCC0020 && CLR_INVALID == 0xFFFFFFFF && SEM_NOOPENFILEERRORBOX == 0x8000 &&
              GDI_ERROR == 0xFFFFFFFFL);
// A COLORREF keeps red in the lowest byte, so RGB(1, 2, 3) is 0x030201, the reverse of a
// 0x00RRGGBB table word.
static_assert(RGB(1, 2, 3) == 0x030201 && GetRValue(0x030201) == 1 && GetGValue(0x030201) == 2 &&
              GetBValue(0x030201) == 3);
static_assert(SIZEPALETTE == 104 && NUMRESERVED == 106 && PLANES == 14 && HORZRES == 8 && VERTRES == 10 &&
              SM_CXSCREEN == 0);
static_assert(ERROR_MOD_NOT_FOUND == 126 && ERROR_PROC_NOT_FOUND == 127 && ERROR_INVALID_PARAMETER == 87 &&
              ERROR_INVALID_HANDLE == 6 && ERROR_NOT_ENOUGH_MEMORY == 8);
