#pragma once

// Reading and saving files on the system's own calls; file names are bytes.

#include "file_identity.h"
#include "file_saver.h"
#include "read_whole_file.h"
