// A spring-model plug-in for the loading tests: serves major version 1 with minor
// versions up to 5 and records what it was asked for.
#include "testplugin.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) void* kavoro_create_smodel(unsigned major, unsigned minor,
                                                                             const char* extra) {
    static TestPluginObject object;
    if (major != 1 || minor > 5) return nullptr;
    object.major = major;
    object.minor = minor;
    std::memset(object.extra, 0, sizeof(object.extra));
    std::strncpy(object.extra, extra ? extra : "", sizeof(object.extra) - 1);
    return &object;
}
