#pragma once

namespace brisolde {

// Standard input, output and error in binary mode (messages end in LF and
// map files keep their bytes, as on every platform), and the console, where
// there is one, showing UTF-8 whatever its code page; the code page is given
// back at exit.
void PrepareWindowsConsole();

}  // namespace brisolde
