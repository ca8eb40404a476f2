#pragma once
// Holds back what the process writes to standard error (the descriptor, so
// also what libraries print there directly) while it is held, in an unlinked
// temporary file, and then either passes it on or drops it.
//
// For a short stretch on the program's thread, around a library call whose
// complaints only matter when nothing better follows. Output of other threads
// in that stretch is held with it.

namespace platform {

class StderrHold {
public:
    // Starts holding. When no temporary file can be had, nothing is held and
    // output goes to standard error as usual.
    StderrHold();
    // Passes on what is held, unless release() came first.
    ~StderrHold();
    StderrHold(const StderrHold&) = delete;
    StderrHold& operator=(const StderrHold&) = delete;

    // Puts standard error back; with passOn, writes what was held to it first.
    // Later calls do nothing.
    void release(bool passOn);

private:
    int savedFd_ = -1; // standard error as it was, while held
    int heldFd_ = -1;  // the temporary file
};

} // namespace platform
