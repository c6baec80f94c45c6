// Fundamental Win32 types with the platform's widths: 32-bit integers stay
// 32-bit on a 64-bit host, pointer-sized ones follow the pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define WINAPIV
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
// Not long, which has 64 bits on 64-bit Linux and would change the layout of structures such as
// BITMAPINFOHEADER.
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef void* HGLOBAL;
typedef int HFILE;

// Distinct handle types, as the platform's strict declarations make them.
#define QUORVALIN_DECLARE_HANDLE(name) \
  struct name##__ {                    \
    int unused;                        \
  };                                   \
  typedef struct name##__* name
// Each handle points to its own struct type, so passing an HDC where an HWND is expected does not
// compile; all still convert implicitly to the void* types HANDLE and HGDIOBJ.
QUORVALIN_DECLARE_HANDLE(HWND);
QUORVALIN_DECLARE_HANDLE(HINSTANCE);
QUORVALIN_DECLARE_HANDLE(HICON);
QUORVALIN_DECLARE_HANDLE(HBRUSH);
QUORVALIN_DECLARE_HANDLE(HMENU);
QUORVALIN_DECLARE_HANDLE(HDC);
QUORVALIN_DECLARE_HANDLE(HBITMAP);
QUORVALIN_DECLARE_HANDLE(HRSRC);
#undef QUORVALIN_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;

struct POINT {
  LONG x;
  LONG y;
};

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;

#define S_OK ((HRESULT)0L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
// The cast to 32 bits sets the sign: 0x80004005 is positive as a 64-bit long but becomes
// -2147467259 as an HRESULT, which FAILED relies on.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
// Tests the sign, so positive codes count as success too, not just S_OK.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Carries a 16-bit number in a pointer: 32512 becomes address 0x7F00, which must not be read as a
// string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// True when nothing is set above the low 16 bits: 0x7F00 >> 16 is 0. A null pointer passes as
// well.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// The root of every reference-counted object the saver holds.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, so holders
  // give up their reference with Release.
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;
