#pragma once
// PNG files for frames a person or a test looks at.

#include <cstdint>
#include <string>
#include <vector>

// RGB, rows top first. False when the file cannot be written.
bool writePng(const std::string& path, const uint8_t* rgb, int width, int height);

// Reads a PNG as RGB, rows top first; false when it cannot be read.
bool readPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height);
