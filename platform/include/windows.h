// Our own declarations of the Win32 names the driver uses, for builds that
// are not Windows. Written from the functions' published contracts: the same
// names, signatures, layouts and values, so that driver code compiles
// unchanged here and against the system's header.
#pragma once

#include <cstddef>
#include <cstdint>

// The callee pops the arguments. Function pointers and definitions must agree on this, or the
// stack pointer is off after the call.
#define WINAPI __attribute__((stdcall))
#define CALLBACK WINAPI

// Scalars: 32-bit build only, where long is 32 bits as on Windows.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Long is 8 bytes on 64-bit Linux, which would change the structures below; the assertion after
// the scalars stops such a build.
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned int UINT;
typedef int INT;
typedef int INT_PTR;
typedef unsigned int UINT_PTR;
typedef long LONG_PTR;
typedef unsigned long ULONG_PTR;
typedef void VOID;
typedef char CHAR;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
// Red sits in the low byte, the reverse of the 0x00RRGGBB order in which a 32-bit BI_RGB pixel
// reads as a DWORD.
typedef DWORD COLORREF;
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "a 32-bit build");

// Handles: distinct pointer types, as a strict Windows build declares them.
typedef void* HANDLE;
// A plain void pointer, so a bitmap, palette or brush handle converts to it without a cast, while
// the way back needs one in C++.
typedef HANDLE HGDIOBJ;
// The struct is never defined: it exists only to make the pointer type distinct, so that passing
// an HBITMAP where an HDC belongs does not compile.
typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPALETTE__* HPALETTE;
typedef struct HBRUSH__* HBRUSH;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
// Carries no real signature; the caller casts it to the function's own type, calling convention
// included, before the call.
typedef INT_PTR(WINAPI* FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Colours: 0x00BBGGRR.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// For 0x00332211 the three macros give red 0x11, green 0x22 and blue 0x33.
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
// Has its top byte set, which no colour made by RGB has, so it cannot be mistaken for one.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR (0xFFFFFFFFL)

// GetDeviceCaps indices and raster capabilities.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define NUMRESERVED 106
// The RC_ values are single bits of the RASTERCAPS answer and are tested with a mask, not compared
// for equality.
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// GetSystemMetrics indices.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17

// Bitmaps and palettes.
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indices into the DC's palette in place of RGBQUADs, which
// halves its size and makes the colours depend on the selected palette.
#define DIB_PAL_COLORS 1
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// Three DWORD masks for red, green and blue follow the 40-byte header, where a colour table would
// otherwise start.
#define BI_BITFIELDS 3L
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define SRCCOPY (DWORD)0x00CC0020

// Error modes and the errors the stand-in sets.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
// Error mode bits combine with OR. SetErrorMode replaces the whole mode and answers the old one,
// so a caller can restore it.
#define SEM_NOOPENFILEERRORBOX 0x8000
#define ERROR_SUCCESS 0L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L

// Blue first, whereas PALETTEENTRY has red first. The two are the same size, so copying one over
// the other compiles but swaps red and blue.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  // Also the offset from the header's start to the colour table, so it must be set before a table
  // is read or written.
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

// Declares one colour only; a full table needs a larger block. At 8 bits that is 40 + 256 * 4 =
// 1064 bytes.
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY, *PPALETTEENTRY;

// Also ends in a one-element array: 256 entries take 4 + 256 * 4 = 1028 bytes.
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE, *PLOGPALETTE;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *LPBITMAP, *PBITMAP;

// These sizes are part of the binary interface. BITMAP comes to 24 only with 4-byte pointers: 16
// for the four LONGs, 4 for the two WORDs, 4 for bmBits.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 8);
static_assert(sizeof(BITMAP) == 24);

extern "C" {
// KERNEL32
DWORD WINAPI GetVersion(void);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
UINT WINAPI SetErrorMode(UINT mode);
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);

// USER32
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI GetSystemMetrics(int index);

// GDI32: device contexts and objects
int WINAPI GetDeviceCaps(HDC dc, int index);
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
// Answers the object that was selected before, which the caller keeps and selects back before
// deleting its own.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
BOOL WINAPI GdiFlush(void);

// GDI32: palettes
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT WINAPI RealizePalette(HDC dc);
UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

// GDI32: bitmaps
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const VOID* bits);
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits, HANDLE section,
                                DWORD offset);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour);
LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
UINT WINAPI SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

// GDI32: transfers
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop);
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                             UINT startScan, UINT lines, const VOID* bits, const BITMAPINFO* info, UINT usage);
int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                         int sourceHeight, const VOID* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
}

// Driver code writes GetObject, and the macro leads it to the one version declared here.
#define GetObject GetObjectA
