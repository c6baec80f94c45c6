// KERNEL: tick count, modules and resources, and the old file-reading calls.
#pragma once

#include "base_types.h"

// Milliseconds since the system started, wrapping from 2^32 - 1 to 0.
DWORD WINAPI GetTickCount(void);

// With no name: the module of the running program, whose resources the
// resource calls search.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

#define RT_BITMAP MAKEINTRESOURCEA(2)

// A named resource of a module (no module: the running program's). Empty
// when the module holds no resource of that type and name.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
// The resource's bytes; they live as long as the module.
LPVOID WINAPI LockResource(HGLOBAL hResData);
// The size of the resource in bytes.
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);

#define OF_READ 0x00000000
#define HFILE_ERROR ((HFILE)-1)

// Opens a file for reading; HFILE_ERROR when it cannot be opened.
HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
// Reads up to uBytes in sequence; returns the count read (0 at the end),
// or HFILE_ERROR as UINT on failure.
UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
HFILE WINAPI _lclose(HFILE hFile);

// The program's entry, called by the platform's start-up.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
