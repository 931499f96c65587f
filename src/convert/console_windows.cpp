/*
 * Puts the three standard streams in binary mode and the console in UTF-8, saving the old code
 * page so that an exit handler, registered only after a successful switch, can restore it.
 */
#include "console_windows.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace brisolde {

namespace {

UINT savedCodePage = 0;

void RestoreCodePage()
{
    SetConsoleOutputCP(savedCodePage);
}

}  // namespace

void PrepareWindowsConsole()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    savedCodePage = GetConsoleOutputCP();
    if (savedCodePage != 0 && savedCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreCodePage);
}

}  // namespace brisolde
