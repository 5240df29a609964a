// A library named like a command plug-in that offers no command: the host refuses it.
extern "C" __attribute__((visibility("default"))) int morvane_test_not_a_command() { return 0; }
