#pragma once
// The music a video gets: the file the show would play, checked before any
// frame is rendered, so a file that is missing or is not music gives a video
// without sound and one warning, not a failure halfway through.

#include <string>

// True when path is a regular file holding MP3 data that decodes, as the
// show's music player needs. False otherwise, with what is wrong as the end of
// a sentence that starts with the file's name: "cannot be read (No such file
// or directory)", "is a directory", "is not a regular file", "holds no MP3
// data that decodes". Never waits on a FIFO.
bool musicPlayable(const std::string& path, std::string& reason);
