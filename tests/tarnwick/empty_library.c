/* A shared library that has none of the designer's calls. */
int tarnwick_empty_library_marker(void) { return 0; }
