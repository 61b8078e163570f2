/* Included ahead of every C++ source of the klibc build: klibc's headers are C, not C++. */
#ifndef LIBC_PROBE_KLIBC_PRELUDE_H
#define LIBC_PROBE_KLIBC_PRELUDE_H
#ifdef __cplusplus
/* Its stdio.h declares _Bool members, a C keyword that C++ spells bool. */
#define _Bool bool
/* Its headers mark each declaration extern "C", which C++ rejects inside the inline
   functions that declare open(); plain extern, with the headers wrapped as a whole. */
#include <klibc/extern.h>
#undef __extern
#define __extern extern
extern "C" {
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
}
#endif
#endif
