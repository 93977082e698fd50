// A system call and a platform conditional outside the platform folder.
#if defined(_WIN32)
#endif
