/* A module named like the codec plug-in that lacks its entry, kvCreateObject: the library
 * must unload it at once and go on without a plug-in. */
__attribute__((visibility("default"))) int kvCreateObjectMissing(void) { return 0; }
