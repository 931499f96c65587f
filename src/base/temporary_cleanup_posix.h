#pragma once

#include <signal.h>

#include <string>

#include "private_file_names.h"

namespace brisolde::temporary_cleanup {

// Holds back SIGTERM, SIGINT and SIGHUP in this thread while it lives, so
// that a temporary file is created and named to the handler, or renamed and
// forgotten, as one step.
class SignalBlock {
public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t previous_;
};

// Names a temporary file, `name` in the open folder `folder`, for the handler
// of SIGTERM, SIGINT and SIGHUP, which removes it and then lets the signal
// take its course (the process ends by that signal unless something else
// handles it). The folder stays open until the slot is forgotten. Returns a
// slot for Forget, or -1 when the name cannot be held. Call inside a
// SignalBlock.
int Remember(int folder, const std::string& name);
void Forget(int slot);

// Names a private folder, `name` in the open folder `parent` and itself open
// as `folder`, for the same handler, which removes the files of
// kPrivateFileNames in it and then the folder. Returns a slot for Forget, or
// -1. Call inside a SignalBlock.
int RememberFolder(int parent, const std::string& name, int folder);

}  // namespace brisolde::temporary_cleanup
