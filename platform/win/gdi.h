/*
 * Declares the painting side of a Windows-style API: a program takes a display context from GetDC
 * or BeginPaint, draws through it, and gives it back with ReleaseDC or EndPaint. InvalidateRect
 * marks part of a client area for repainting and ValidateRect takes the mark away. Cursors and
 * icons are loaded by resource name, icons from the pictures given to RegisterIconResource.
 */
#pragma once

// Painting: display contexts, text, lines, fonts, metrics, invalid areas, cursors, icons.
// Coordinates are pixels; a character cell is 8 pixels wide and 16 high.

#include "win/types.h"

#include <string>
#include <vector>

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct TEXTMETRIC {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
    BYTE tmPitchAndFamily;
};
using LPTEXTMETRIC = TEXTMETRIC*;

#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100

#define WHITE_BRUSH 0
#define BLACK_PEN 7
#define SYSTEM_FONT 13

#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family sits above the pitch bits, so both fit in one byte: FIXED_PITCH | FF_MODERN is 1 + 48
// = 49.
#define FF_MODERN (3 << 4)
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANSI_CHARSET 0
#define FW_NORMAL 400

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length);
int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
DWORD MoveTo(HDC hdc, int x, int y);
BOOL LineTo(HDC hdc, int x, int y);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetStockObject(int object);
BOOL DeleteObject(HGDIOBJ object);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics);
int GetDeviceCaps(HDC hdc, int index);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
void UpdateWindow(HWND hwnd);

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
// Each call stores its own copy of the rows, so loading a name twice gives two handles. An unknown
// name still gives a non-null handle, to an icon with no rows.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// An icon resource is a small picture in text, one string a row, drawn by SS_ICON statics.
void RegisterIconResource(LPCSTR name, std::vector<std::string> rows);
