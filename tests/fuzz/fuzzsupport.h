#pragma once
// What the fuzz targets share: the application object that the readers expect, a scratch
// folder for readers that take a file name, and the way a target reports a broken promise.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fraxofuzz {

// Creates the process's QCoreApplication once; later calls do nothing.
void startApplication(int* argc, char*** argv);

// Path of a file of that name in a scratch folder that lives as long as the process.
QString scratchFile(const QString& name);

// Replaces the file's contents by the bytes; false when that fails.
bool writeScratch(const QString& path, const std::uint8_t* data, std::size_t size);

// Reports what went wrong and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char* what);

} // namespace fraxofuzz
