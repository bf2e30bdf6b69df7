// A module for the dynamic library tests to load.
extern "C" __attribute__((visibility("default"))) int korvo_test_module_answer() { return 42; }
