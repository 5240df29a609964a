#pragma once
// What the test plug-in's create function returns: the versions and extra text it was given.

struct TestPluginObject {
    unsigned major;
    unsigned minor;
    char extra[64];
};
