/* Included ahead of the extended probe's sources on klibc, after cmake/klibc-prelude.h: the further
   headers the extended probe reads, given C linkage as that prelude gives the first probe's. */
#ifndef LIBC_PROBE_EXTENDED_KLIBC_PRELUDE_H
#define LIBC_PROBE_EXTENDED_KLIBC_PRELUDE_H
#ifdef __cplusplus
extern "C" {
#include <errno.h>
#include <inttypes.h>
}
#endif
#endif
